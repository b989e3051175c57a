// The recorder dialogs with real widgets offscreen, the real client against
// simulated recorders and the test database: the device form's input rules, address
// checks and validation; the connections dialog's buttons, deletion, named-server
// edit and right gate; the search dialog's search, wait, adding and copying.

#include "DeviceTestSupport.h"
#include "SanitizerBuild.h"

#include "DeviceConnectionsDialog.h"
#include "DeviceConnectionsEditDialog.h"
#include "DeviceConnectionsModel.h"
#include "DeviceSearchDialog.h"
#include "DeviceSearchModel.h"
#include "MessageDialog.h"
#include "ModalRunner.h"
#include "WaitPanel.h"

#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <cstdint>

using namespace devtest;

namespace {

// Finds a child by type and object name. The check is an EXPECT because an ASSERT cannot be used
// in a function that returns a value; a child that is not found is reported by its name and comes
// back as null.
template <typename T>
T* child(QWidget& parent, const char* name)
{
    T* found = parent.findChild<T*>(QLatin1String(name));
    EXPECT_TRUE(found) << name;
    return found;
}

// Tries a label first and a button second, so one call serves titles and captions alike. The
// fallback text turns a wrong name into a readable mismatch in the comparison that follows.
QString text(QWidget& parent, const char* name)
{
    if (QLabel* label = parent.findChild<QLabel*>(QLatin1String(name))) {
        return label->text();
    }
    if (QPushButton* button = parent.findChild<QPushButton*>(QLatin1String(name))) {
        return button->text();
    }
    return QStringLiteral("<none>");
}

bool enabled(QWidget& parent, const char* name)
{
    return child<QPushButton>(parent, name)->isEnabled();
}

// Replaces what the operator types in a line edit, key by key through its validator.
void typeInto(QLineEdit* edit, const QString& value)
{
    // Emptying is one step and passes no keys. A key that the validator refuses is dropped while
    // the later ones still arrive, so the edit may end with a text other than the value; the port
    // and password checks rely on that.
    edit->clear();
    QTest::keyClicks(edit, value);
}

// Types the five fields through typeInto, so validators and the form's own reactions run as for an
// operator. It does not press OK, which leaves the caller free to check the button or to set up
// spies first.
void fillForm(DeviceConnectionsEditDialog& form, const QString& name, const QString& address, int port,
              const QString& login, const QString& password)
{
    typeInto(child<QLineEdit>(form, "nameEdit"), name);
    typeInto(child<QLineEdit>(form, "ipEdit"), address);
    typeInto(child<QLineEdit>(form, "portEdit"), QString::number(port));
    typeInto(child<QLineEdit>(form, "loginEdit"), login);
    typeInto(child<QLineEdit>(form, "passEdit"), password);
}

// Looks the server up in the client's present list and returns a copy. When no entry has the
// endpoint the result is a default ServerInfo, so a following comparison of its name fails instead
// of the lookup.
ServerInfo serverOf(const std::string& endpoint)
{
    for (const ServerInfo& server : client().GetServers()) {
        if (server.GetEndpoint() == endpoint) {
            return server;
        }
    }
    return ServerInfo();
}

// Runs the step once the watched widget is shown, from its event loop.
class OnShow : public QObject
{
public:
    OnShow(QObject* watched, std::function<void()> step)
        : m_step(std::move(step))
    {
        // The filter has to be in place before the widget is shown, so an OnShow is built ahead of
        // the click that brings the widget up.
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show && m_step) {
            // Queued, so the step runs after the show event has been dealt with and the widget is
            // really visible. For a panel that blocks its caller this is the panel's own event
            // loop. The step is kept, so a second show would queue it again.
            QMetaObject::invokeMethod(this, m_step, Qt::QueuedConnection);
        }
        // The event is only watched; true here would keep the widget from getting its own show
        // event.
        return false;
    }

private:
    std::function<void()> m_step;
};

// Whether the client has reported the server at the endpoint added, once what the
// controller (connected before) does with that report has run.
class ServerAdded
{
public:
    explicit ServerAdded(std::string endpoint)
    {
        // Build this before the action that adds the server, or its report may pass unseen. The
        // queued delivery means that seen changes only while events are processed, and the
        // receiver being a member ends the connection together with the object the lambda writes
        // to.
        QObject::connect(
            &client(), &RsClient::serverAdded, &m_receiver,
            [this, endpoint](const ServerConnectionInfoEx& info) { seen = seen || info.GetEndpoint() == endpoint; },
            Qt::QueuedConnection);
    }
    bool seen = false;

private:
    QObject m_receiver;
};

// A search's wait that is still up at the deadline is ended the way its owner would end
// it, by closing the dialog, so that a report that never came fails the test at this
// bound and not at the search's own timer; hit() tells whether it had to.
class SearchDeadline
{
public:
    SearchDeadline(DeviceSearchDialog& dialog, int ms = 60000)
    {
        m_timer.setSingleShot(true);
        // The dialog is held by reference and must outlive this object. A deadline that finds the
        // panel already closed does nothing, so hit() stays false for a search that ended by
        // itself.
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this, &dialog] {
            if (dialog.waitPanel()->isVisible()) {
                m_hit = true;
                dialog.close();
            }
        });
        // The time runs from construction, not from the dialog's show, so the object is made just
        // before the show.
        m_timer.start(ms);
    }
    bool hit() const { return m_hit; }

private:
    QTimer m_timer;
    bool m_hit = false;
};

// The database's error boxes, by their texts, while it lives.
struct ShownErrors {
    ShownErrors()
    {
        // There is one reporter at a time and the destructor sets none instead of the previous
        // one, so two of these must not overlap. The lambda keeps this object's address, so it
        // must stay where it was built.
        DatabaseManager::setErrorReporter([this](const QString&, const QString& text) { texts.append(text); });
    }
    ~ShownErrors() { DatabaseManager::setErrorReporter(nullptr); }
    QStringList texts;
};

class DeviceDialogs : public DeviceSuite
{
protected:
    // Selects the proxy rows whose endpoints are given, in this order.
    static void selectEndpoints(QTableView* table, const std::vector<std::string>& endpoints)
    {
        // Starting from an empty selection matters because the loop only adds rows: without it the
        // rows of an earlier call would stay selected.
        table->clearSelection();
        for (const std::string& endpoint : endpoints) {
            for (int row = 0; row < table->model()->rowCount(); ++row) {
                const QModelIndex index = table->model()->index(row, 0);
                // Rows are recognised by the server behind them and not by position, so the view's
                // sorting does not matter. An endpoint that is not listed selects nothing and
                // raises no failure here; the callers see it by the buttons or by waiting for the
                // row count first.
                if (index.data(DeviceConnectionsModel::SERVER_ROLE).value<ServerInfo>().GetEndpoint() == endpoint) {
                    table->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
                }
            }
        }
    }
};

}  // namespace

// Types into an unsaved form and reads the OK button after the changes, then feeds the port field
// and the address field from tables. No login and no recorder are needed, since OK is never
// pressed.
TEST_F(DeviceDialogs, DeviceFormTakesOnlyWhatItCanSave)
{
    DeviceConnectionsEditDialog form(nullptr, false, ServerInfo());
    form.show();
    EXPECT_EQ(text(form, "titleLabel"), QStringLiteral("NEW DEVICE"));
    EXPECT_EQ(text(form, "okButton"), QStringLiteral("Add"));
    EXPECT_EQ(text(form, "cancelButton"), QStringLiteral("CANCEL"));
    EXPECT_FALSE(child<QFrame>(form, "typeFrame")->isVisible());
    QLineEdit* port = child<QLineEdit>(form, "portEdit");
    EXPECT_EQ(port->text(), QStringLiteral("8080"));
    EXPECT_EQ(child<QLineEdit>(form, "passEdit")->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(enabled(form, "okButton"));

    // OK needs name, address, port and login; not the password.
    typeInto(child<QLineEdit>(form, "nameEdit"), QStringLiteral("Hall"));
    typeInto(child<QLineEdit>(form, "ipEdit"), QStringLiteral("192.168.0.10"));
    // The port already holds its default 8080, so at this point the login is the one required
    // field still empty.
    EXPECT_FALSE(enabled(form, "okButton"));
    typeInto(child<QLineEdit>(form, "loginEdit"), QStringLiteral("admin"));
    EXPECT_TRUE(enabled(form, "okButton"));
    port->clear();
    EXPECT_FALSE(enabled(form, "okButton"));
    typeInto(port, QStringLiteral("8000"));
    EXPECT_TRUE(enabled(form, "okButton"));
    child<QLineEdit>(form, "loginEdit")->clear();
    EXPECT_FALSE(enabled(form, "okButton"));

    // Ports 1 to 65535 without a leading zero.
    const struct {
        const char* typed;
        bool takes;
    } ports[] = {{"0", false}, {"00080", false}, {"65536", false}, {"1", true}, {"65535", true}, {"8080", true}};
    for (const auto& p : ports) {
        typeInto(port, QString::fromLatin1(p.typed));
        // A refusal is seen as a text that differs from the typed one. The field need not be empty
        // afterwards, because the keys before the refused one may have been accepted.
        EXPECT_EQ(port->text() == QLatin1String(p.typed), p.takes) << p.typed << " -> " << port->text().toStdString();
    }

    // The typed text chooses the type.
    QComboBox* type = child<QComboBox>(form, "typeCombo");
    // The prefixes RSV and CHAA, in capitals, choose P2P at any tried length. Otherwise it takes
    // exactly 20 letters and digits: ABCDEFGHIJ0123456789 passes, while 19 or 21 characters, or a
    // dot among the 20, mean an address. CHAB9 has neither the prefix nor the length.
    const struct {
        const char* typed;
        bool p2p;
    } texts[] = {
        {"RSV12", true},
        {"rsv12", false},
        {"CHAA9", true},
        {"CHAB9", false},
        {"chaa9", false},
        {"ABCDEFGHIJ0123456789", true},
        {"CHABCDEFGHI012345678", true},
        {"ABCDEFGHIJ.123456789", false},
        {"ABCDEFGHIJ012345678", false},
        {"ABCDEFGHIJ01234567890", false},
        {"192.168.0.10", false},
    };
    for (const auto& t : texts) {
        typeInto(child<QLineEdit>(form, "ipEdit"), QString::fromLatin1(t.typed));
        EXPECT_EQ(child<QLineEdit>(form, "ipEdit")->text(), QString::fromLatin1(t.typed));
        // Index 1 of the combo is the P2P type and index 0 the address type.
        EXPECT_EQ(type->currentIndex(), t.p2p ? 1 : 0) << t.typed;
    }
    grabPicture(form, QStringLiteral("device_form_new"));
}

TEST_F(DeviceDialogs, EditFormShowsTheStoredAddressByItsClass)
{
    const struct {
        const char* address;
        const char* p2pId;
        const char* shown;
    } cases[] = {
        {"127.0.0.1", "RSV00000000000000001", "127.0.0.1"},
        {"192.168.7.8", "RSV00000000000000001", "192.168.7.8"},
        {"10.1.2.3", "", "10.1.2.3"},
        {"8.8.8.8", "RSV00000000000000001", "RSV00000000000000001"},
        {"recorder.example", "CHAA0000000000000002", "CHAA0000000000000002"},
        {"", "CHAA0000000000000002", "CHAA0000000000000002"},
        {"8.8.4.4", "", "8.8.4.4"},
    };
    for (const auto& c : cases) {
        ServerInfo server;
        // The dereference looks at the first character, so an empty address selects the P2P method
        // and any other the IP method.
        server.connection = ServerConnectionInfoEx(c.address, 9100, "", c.p2pId, "Stored", "keeper", "Kept-pw-2", 0,
                                                   *c.address ? CONNECTION_METHOD_IP : CONNECTION_METHOD_P2PID);
        // The fields are read without showing the form, so they must be filled by its constructor.
        DeviceConnectionsEditDialog form(nullptr, true, server);
        EXPECT_EQ(text(form, "titleLabel"), QStringLiteral("EDIT DEVICE"));
        EXPECT_EQ(text(form, "okButton"), QStringLiteral("Save"));
        EXPECT_EQ(child<QLineEdit>(form, "ipEdit")->text(), QString::fromLatin1(c.shown)) << c.address;
        EXPECT_EQ(child<QLineEdit>(form, "nameEdit")->text(), QStringLiteral("Stored"));
        EXPECT_EQ(child<QLineEdit>(form, "portEdit")->text(), QStringLiteral("9100"));
        EXPECT_EQ(child<QLineEdit>(form, "loginEdit")->text(), QStringLiteral("keeper"));
        EXPECT_EQ(child<QLineEdit>(form, "passEdit")->text(), QStringLiteral("Kept-pw-2"));
        EXPECT_TRUE(enabled(form, "okButton"));
        // Wrapping one side in std::string compares the characters; two plain pointers would be
        // compared by address.
        if (c.address == std::string("8.8.8.8")) {
            form.show();
            grabPicture(form, QStringLiteral("device_form_edit"));
        }
    }
}

TEST_F(DeviceDialogs, TypedAddressesAreCheckedBeforeAnythingIsValidated)
{
    const struct {
        const char* text;
        bool host;
        bool p2p;
    } addresses[] = {
        {"127.0.0.1", true, false},
        {"recorder-1.local", true, false},
        {"localhost", true, false},
        {"/", false, false},
        {"_", false, false},
        {"...", false, false},
        {"a..b", false, false},
        {"-host", false, false},
        {"1.2.3", false, false},
        {"300.1.1.1", false, false},
        {"RSV0123456789", true, true},
        {"CHAA0123456789ABCDEF", true, true},
        {"RSV/123", false, false},
        {"CHAA_123", false, false},
    };
    for (const auto& a : addresses) {
        const QString t = QString::fromLatin1(a.text);
        EXPECT_EQ(DeviceConnectionsEditDialog::isValidHostText(t), a.host) << a.text;
        EXPECT_EQ(DeviceConnectionsEditDialog::isValidP2pIdText(t), a.p2p) << a.text;
    }

    // A refused text says why in the form; nothing reaches the client.
    QSignalSpy validated(&client(), &RsClient::serverValidated);
    // One text for each kind of refusal: no host at all, an id prefix with a character no id may
    // have, and an address with a part too few.
    for (const char* bad : {"...", "RSV/123", "1.2.3"}) {
        DeviceConnectionsEditDialog form(nullptr, false, ServerInfo());
        form.show();
        fillForm(form, QStringLiteral("Bad"), QString::fromLatin1(bad), 8000, QStringLiteral("admin"), QString());
        // A click on a disabled button does nothing, and then the checks for no validation would
        // hold for the wrong reason.
        ASSERT_TRUE(enabled(form, "okButton"));
        QTest::mouseClick(child<QPushButton>(form, "okButton"), Qt::LeftButton);
        EXPECT_TRUE(child<QLabel>(form, "errorLabel")->isVisible()) << bad;
        EXPECT_FALSE(child<QLabel>(form, "errorLabel")->text().isEmpty());
        EXPECT_FALSE(form.waitPanel()->isVisible());
        // Zero is the value before a dialog has ended and also that of a rejected one, so this
        // says that the form was not accepted.
        EXPECT_EQ(form.result(), 0);
        if (std::string(bad) == "...") {
            grabPicture(form, QStringLiteral("device_form_refused"));
        }
    }
    // An answer would arrive through the event loop, so the loop runs for a while before its
    // absence is checked.
    spin(300);
    EXPECT_EQ(validated.size(), 0);
    EXPECT_TRUE(client().GetServers().isEmpty());
}

// Follows three saves: a new recorder whose login fails, a renamed recorder that is logged in, and
// one that is no longer there. In each the form is accepted after the client's own answer,
// whatever that answer says, and the client then holds the server.
TEST_F(DeviceDialogs, DeviceFormSavesThroughTheClientAfterItsAnswer)
{
    loginAdmin();
    // The first recorder answers nothing, so its validation ends only with the
    // client's wait: the form sees a foreign answer first.
    recsim::RecorderSimulator& silent = startRecorder(recorder(2));
    recsim::Faults stall;
    stall.stall = true;
    silent.SetFaults(stall);
    const std::string silentEndpoint = silent.Endpoint();

    DeviceConnectionsEditDialog form(nullptr, false, ServerInfo());
    form.show();
    fillForm(form, QStringLiteral("Hall"), QStringLiteral("127.0.0.1"), silent.Port(), QString::fromLatin1(kLogin),
             QString::fromLatin1(kPassword));
    bool panelSeen = false;
    QString panelText;
    // The OK click below returns only after the wait panel has closed, so what must happen during
    // the wait is queued here beforehand and runs inside the panel's loop.
    OnShow whilePanelUp(form.waitPanel(), [&] {
        panelSeen = form.waitPanel()->isVisible();
        panelText = form.waitPanel()->text();
        QTest::keyClick(form.waitPanel(), Qt::Key_Escape);
        // Stays true only if the panel was up before the Escape key and is still up after it: the
        // operator cannot break off a validation this way.
        panelSeen = panelSeen && form.waitPanel()->isVisible();
        // Plays an answer for another server, with port 1 and the name Other. Its three flags are
        // all true, so nothing but the difference of the server can keep the form from saving.
        form.save(ServerConnectionInfoEx("127.0.0.1", 1, "", "", "Other", "a", "", 0, CONNECTION_METHOD_IP), true,
                  true, true);
    });
    QSignalSpy answers(&client(), &RsClient::serverValidated);
    QTest::mouseClick(child<QPushButton>(form, "okButton"), Qt::LeftButton);
    EXPECT_TRUE(panelSeen);
    EXPECT_EQ(panelText, QStringLiteral("Address validation..."));
    // The foreign answer has closed the panel, yet the form is neither accepted nor hidden and the
    // client has no new server.
    EXPECT_EQ(form.result(), 0);
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(holds(silentEndpoint));
    // The own answer follows: the login failed, the server is saved all the same.
    ASSERT_TRUE(waitFor([&] { return form.result() == QDialog::Accepted; }));
    // The foreign answer went straight to save() and not through the client's signal, so the spy
    // holds the real answer alone. Its argument 2 is the login flag.
    ASSERT_EQ(answers.size(), 1);
    EXPECT_FALSE(answers.at(0).at(2).toBool());
    // A recorder is stored once for each of the two accounts, hence two rows. The client's list
    // and the database are both waited for, because the save reaches them at different moments.
    ASSERT_TRUE(waitFor([&] { return holds(silentEndpoint) && storedRows(silentEndpoint) == 2; }));
    EXPECT_EQ(serverOf(silentEndpoint).GetName(), "Hall");
    const QString stored = TestDatabase::scalar(
        QStringLiteral("SELECT pass FROM public.\"Devices\" WHERE \"Endpoint\" = '%1' LIMIT 1")
            .arg(QString::fromStdString(silentEndpoint))).toString();
    // Read straight from the table, past the program's own decryption, to see the form in which
    // the password lies there.
    EXPECT_TRUE(SecretCipher::isEncrypted(stored));

    recsim::RecorderSimulator& sim = startRecorder(recorder(2));
    const std::string endpoint = sim.Endpoint();
    client().AddServer(infoOf(sim, "Hall 2"));
    ASSERT_TRUE(waitFor([&] { return isLoggedIn(endpoint) && storedRows(endpoint) == 2; }));

    // Saving an edit removes the old entry and adds the new one, also unchanged parts.
    std::vector<std::pair<std::string, bool>> removed;
    QObject receiver;
    QObject::connect(
        &client(), &RsClient::serverRemoved, &receiver,
        [&](std::string removedEndpoint, bool permanently) { removed.emplace_back(removedEndpoint, permanently); },
        Qt::QueuedConnection);
    DeviceConnectionsEditDialog edit(nullptr, true, serverOf(endpoint));
    edit.show();
    typeInto(child<QLineEdit>(edit, "nameEdit"), QStringLiteral("Hall renamed"));
    QTest::mouseClick(child<QPushButton>(edit, "okButton"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return edit.result() == QDialog::Accepted; }));
    // The endpoint is the same before and after a rename, so being logged in proves nothing by
    // itself: the old entry was logged in too. The removal must have been seen first.
    ASSERT_TRUE(waitFor([&] { return removed.size() >= 1 && isLoggedIn(endpoint); }));
    EXPECT_EQ(removed.at(0).first, endpoint);
    EXPECT_TRUE(removed.at(0).second);
    EXPECT_EQ(serverOf(endpoint).GetName(), "Hall renamed");
    EXPECT_TRUE(waitFor([&] { return storedRows(endpoint) == 2; }));

    // An answer with every flag false saves all the same.
    recsim::RecorderSimulator& gone = startRecorder(recorder());
    // Port and endpoint are read while the recorder still runs; after Stop nobody listens at that
    // port and the validation has to fail.
    const int gonePort = gone.Port();
    const std::string goneEndpoint = gone.Endpoint();
    gone.Stop();
    DeviceConnectionsEditDialog offline(nullptr, false, ServerInfo());
    offline.show();
    fillForm(offline, QStringLiteral("Gone"), QStringLiteral("127.0.0.1"), gonePort, QStringLiteral("admin"),
             QString());
    QSignalSpy offlineAnswers(&client(), &RsClient::serverValidated);
    QTest::mouseClick(child<QPushButton>(offline, "okButton"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return offline.result() == QDialog::Accepted; }));
    ASSERT_EQ(offlineAnswers.size(), 1);
    // Arguments 1 to 3 are the answer's flags. With all of them false the form has still been
    // accepted, and the client holds a recorder it cannot reach.
    EXPECT_FALSE(offlineAnswers.at(0).at(1).toBool());
    EXPECT_FALSE(offlineAnswers.at(0).at(2).toBool());
    EXPECT_FALSE(offlineAnswers.at(0).at(3).toBool());
    EXPECT_TRUE(holds(goneEndpoint));
    EXPECT_FALSE(log.text().contains(QLatin1String(kPassword)));
}

// A recorder account with a generated password of 32 characters, as the program's
// own set-up makes them: renamed through the edit form, the recorder still takes the
// password and the stored row holds it whole. A typed password is kept up to the
// input's bound of 64 characters.
TEST_F(DeviceDialogs, EditFormKeepsALongRecorderPasswordWhole)
{
    loginAdmin();
    const std::string password = "Zq3vK8pLm2Xw9RtY4bNc7HdJ5sFg1AeU";
    ASSERT_EQ(32u, password.size());
    recsim::RecorderSimulator& sim = startRecorder(recsim::Config::Make(1, kLogin, password));
    const std::string endpoint = sim.Endpoint();
    client().AddServer(infoOf(sim, "Hall", password));
    ASSERT_TRUE(waitFor([&] { return isLoggedIn(endpoint) && storedRows(endpoint) == 2; }));

    // Set up only after the first login, so it counts password refusals caused by the edit and
    // nothing from before.
    QSignalSpy refused(&client(), &RsClient::serverPasswordError);
    std::vector<std::string> removed;
    QObject receiver;
    QObject::connect(
        &client(), &RsClient::serverRemoved, &receiver,
        [&](std::string removedEndpoint, bool) { removed.push_back(removedEndpoint); }, Qt::QueuedConnection);
    DeviceConnectionsEditDialog edit(nullptr, true, serverOf(endpoint));
    edit.show();
    // The form has to take the stored password in full, because saving writes back what stands in
    // this field: a cut here would reach both the recorder and the table.
    EXPECT_EQ(QString::fromStdString(password), child<QLineEdit>(edit, "passEdit")->text());
    typeInto(child<QLineEdit>(edit, "nameEdit"), QStringLiteral("Hall renamed"));
    QTest::mouseClick(child<QPushButton>(edit, "okButton"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return edit.result() == QDialog::Accepted; }));
    ASSERT_TRUE(waitFor([&] { return !removed.empty() && isLoggedIn(endpoint) && storedRows(endpoint) == 2; }));
    EXPECT_EQ(0, refused.size());
    EXPECT_EQ(serverOf(endpoint).GetName(), "Hall renamed");
    // Three places are compared with the original: the client's entry here, the recorder through
    // its login above, and the stored row below.
    EXPECT_EQ(serverOf(endpoint).connection.GetPassword(), password);
    const QString stored = TestDatabase::scalar(
        QStringLiteral("SELECT pass FROM public.\"Devices\" WHERE \"Endpoint\" = '%1' LIMIT 1")
            .arg(QString::fromStdString(endpoint))).toString();
    bool ok = false;
    // Decrypting reports its success apart from the text, so the flag is checked as well as the
    // result.
    EXPECT_EQ(QString::fromStdString(password), SecretCipher::decrypt(stored, &ok));
    EXPECT_TRUE(ok);

    // Typed into a new form: whole up to the bound, cut beyond it.
    const struct {
        int length;
        int kept;
    } typed[] = {{32, 32}, {64, 64}, {65, 64}};
    DeviceConnectionsEditDialog form(nullptr, false, ServerInfo());
    form.show();
    for (const auto& t : typed) {
        // Three copies make 96 characters, enough for the longest case. Of 65 typed characters the
        // first 64 must stay, so the last one is dropped and nothing before it is disturbed.
        const QString text = QString::fromStdString(password).repeated(3).left(t.length);
        typeInto(child<QLineEdit>(form, "passEdit"), text);
        EXPECT_EQ(text.left(t.kept), child<QLineEdit>(form, "passEdit")->text()) << t.length;
    }
}

TEST_F(DeviceDialogs, ConnectionsDialogEditsAndDeletesWhatIsSelected)
{
    const boost::shared_ptr<UiController> controller = loginAdmin();
    recsim::RecorderSimulator& first = startRecorder(recorder());
    recsim::RecorderSimulator& second = startRecorder(recorder());
    client().AddServer(infoOf(first, "First"));
    client().AddServer(infoOf(second, "Second"));
    // Each recorder's one channel is stored for both users.
    const auto channelIdsOf = [](const std::string& endpoint) {
        // The ids come as one text with commas. One channel for two users gives two ids and so
        // exactly one comma; any other count means that the rows are not complete yet, and the
        // empty result keeps the wait below going.
        const QString ids = storedChannelIds(endpoint);
        return ids.count(QLatin1Char(',')) == 1 ? ids : QString();
    };
    ASSERT_TRUE(waitFor([&] {
        return isLoggedIn(first.Endpoint()) && isLoggedIn(second.Endpoint()) && storedRows(first.Endpoint()) == 2
               && storedRows(second.Endpoint()) == 2 && !channelIdsOf(first.Endpoint()).isEmpty()
               && !channelIdsOf(second.Endpoint()).isEmpty();
    }));
    // Both lists are taken before the deletion, because afterwards the first endpoint has no
    // stored recorder through which its channels could be found.
    const QString firstChannels = channelIdsOf(first.Endpoint());
    const QString secondChannels = channelIdsOf(second.Endpoint());

    DeviceConnectionsDialog dialog(nullptr, ServerInfo(), controller);
    dialog.show();
    QTableView* table = dialog.table();
    EXPECT_EQ(text(dialog, "titleLabel"), QStringLiteral("MANAGE DEVICE CONNECTIONS"));
    const std::vector<std::pair<const char*, const char*>> buttons = {{"searchButton", "SEARCH"},
                                                                      {"addButton", "Add Manually"},
                                                                      {"editButton", "Edit"},
                                                                      {"deleteButton", "Delete"},
                                                                      {"closeButton2", "Close"}};
    for (const auto& b : buttons) {
        EXPECT_EQ(text(dialog, b.first), QString::fromLatin1(b.second));
    }
    ASSERT_EQ(table->model()->rowCount(), 2);
    EXPECT_FALSE(enabled(dialog, "editButton"));
    EXPECT_FALSE(enabled(dialog, "deleteButton"));
    // Column 3 shows the connection state, which follows the client's reports, so it is waited for
    // and not read at once.
    ASSERT_TRUE(waitFor([&] {
        const QAbstractItemModel* m = table->model();
        return m->index(0, 3).data().toString() == "online" && m->index(1, 3).data().toString() == "online";
    }));
    selectEndpoints(table, {first.Endpoint()});
    EXPECT_TRUE(enabled(dialog, "editButton"));
    EXPECT_TRUE(enabled(dialog, "deleteButton"));
    grabPicture(dialog, QStringLiteral("connections_dialog"));

    // Edit opens the form for the selected server and clears the selection after it.
    QString formTitle;
    QString formAddress;
    {
        // The hook receives the form that the Edit button opens, notes what it shows and answers
        // 0, as for a form that was not accepted, so no edit takes place.
        ModalRunner::ScopedDialogHook hook([&](QDialog& d) {
            auto* form = qobject_cast<DeviceConnectionsEditDialog*>(&d);
            EXPECT_TRUE(form);
            if (form) {
                formTitle = text(*form, "titleLabel");
                // The port is read here, and the check below compares it with that of the first
                // recorder: the two recorders differ in it.
                formAddress = child<QLineEdit>(*form, "portEdit")->text();
            }
            return 0;
        });
        QTest::mouseClick(child<QPushButton>(dialog, "editButton"), Qt::LeftButton);
    }
    EXPECT_EQ(formTitle, QStringLiteral("EDIT DEVICE"));
    EXPECT_EQ(formAddress, QString::number(first.Port()));
    EXPECT_TRUE(table->selectionModel()->selectedRows().isEmpty());

    // A right click shows nothing.
    int menus = 0;
    {
        ModalRunner::ScopedMenuHook hook([&](QMenu&, const QPoint&) {
            ++menus;
            return nullptr;
        });
        // A row is selected first, so that the absence of a menu cannot be put down to an empty
        // selection.
        selectEndpoints(table, {first.Endpoint()});
        emit table->customContextMenuRequested(QPoint(10, 10));
    }
    EXPECT_EQ(menus, 0);

    // Two rows: no edit; the question lists both endpoints; reject keeps everything.
    selectEndpoints(table, {second.Endpoint(), first.Endpoint()});
    EXPECT_FALSE(enabled(dialog, "editButton"));
    EXPECT_TRUE(enabled(dialog, "deleteButton"));
    // The question names the endpoints in the order of the selection model, which need not be the
    // order in which the rows were selected above. The expected text is therefore built from that
    // same list.
    std::vector<std::string> order;
    for (const QModelIndex& row : table->selectionModel()->selectedRows()) {
        order.push_back(row.data(DeviceConnectionsModel::SERVER_ROLE).value<ServerInfo>().GetEndpoint());
    }
    ASSERT_EQ(order.size(), 2u);
    QString title;
    QString question;
    // Builds a hook that answers the question with yes or no. The inner lambda outlives this call,
    // so it copies consent, while title and question are the test's own variables and are filled
    // by reference for the checks after the click.
    const auto answer = [&](bool consent) {
        return [&, consent](QDialog& d) {
            auto* box = qobject_cast<MessageDialog*>(&d);
            EXPECT_TRUE(box);
            if (!box) {
                return 0;
            }
            title = box->findChild<QLabel*>(QStringLiteral("titleLabel"))->text();
            question = box->findChild<QLabel*>(QStringLiteral("messageLabel"))->text();
            // destruct() is the box's consent and reject() its refusal; dialogResult() then
            // carries the choice back to the dialog that asked.
            consent ? box->destruct() : box->reject();
            return box->dialogResult();
        };
    };
    {
        ModalRunner::ScopedDialogHook hook(answer(false));
        QTest::mouseClick(child<QPushButton>(dialog, "deleteButton"), Qt::LeftButton);
    }
    EXPECT_EQ(title, QStringLiteral("Delete device"));
    EXPECT_EQ(question, QStringLiteral("Do you really want to delete the next devices:\n %1,\n%2?")
                            .arg(QString::fromStdString(order[0]), QString::fromStdString(order[1])));
    EXPECT_EQ(table->selectionModel()->selectedRows().size(), 2);
    // A deletion started in spite of the refusal would need events to go through, so they are run
    // before the client is asked.
    spin(100);
    EXPECT_TRUE(holds(first.Endpoint()) && holds(second.Endpoint()));

    // One row, consent: gone from the client, the table and every user's devices.
    selectEndpoints(table, {first.Endpoint()});
    {
        ModalRunner::ScopedDialogHook hook(answer(true));
        QTest::mouseClick(child<QPushButton>(dialog, "deleteButton"), Qt::LeftButton);
    }
    EXPECT_EQ(question, QStringLiteral("Do you really want to delete the device %1?")
                            .arg(QString::fromStdString(first.Endpoint())));
    // The table follows the client and the rows follow the database, so the end of the deletion is
    // the moment when both agree.
    ASSERT_TRUE(waitFor([&] { return table->model()->rowCount() == 1 && storedRows(first.Endpoint()) == 0; }));
    EXPECT_FALSE(holds(first.Endpoint()));
    EXPECT_TRUE(holds(second.Endpoint()));
    EXPECT_EQ(storedRows(second.Endpoint()), 2);
    // Its channels went with it; the other recorder's stay.
    EXPECT_EQ(channelRowsLeft(firstChannels), 0);
    // One channel stored for two users makes two rows. Their ids are also compared below, so rows
    // deleted and written anew would be noticed.
    EXPECT_EQ(channelRowsLeft(secondChannels), 2);
    EXPECT_EQ(storedChannelIds(second.Endpoint()), secondChannels);
}

// Each user's login of a recorder is that user's own: an edit through the connections
// dialog (a new name, then a new address at which the same recorder, the same channels,
// answers) renames the editor's row only; the new address moves every user's row, and
// each keeps its name and the rights its channels were given. The edits follow one
// another.
TEST_F(DeviceDialogs, AnEditedRecorderMovesEveryUsersRowAndEachKeepsItsNameAndChannelRights)
{
    const boost::shared_ptr<UiController> controller = loginAdmin();
    recsim::RecorderSimulator& sim = startRecorder(recorder(2));
    recsim::RecorderSimulator& moved = startRecorder(recorder(2));  // the same recorder, another port
    client().AddServer(infoOf(sim, "Hall"));
    // Counts channel rows over all users of the endpoint: two channels for two users make 4, the
    // number awaited before any right is changed.
    const auto channelRows = [](const std::string& endpoint) {
        return TestDatabase::scalar(QStringLiteral("SELECT count(*) FROM public.\"Channels\" ch JOIN public.\"Devices\" d "
                                                   "ON d.id = ch.\"DeviceId\" WHERE d.\"Endpoint\" = '%1'")
                                        .arg(QString::fromStdString(endpoint)))
            .toInt();
    };
    // A user's rights per channel, as "uuid:live play export audio ptz".
    const auto rights = [](int userId) {
        // Each channel becomes its uuid and five digits in the order live, playback, export,
        // audio, PTZ. 11110 lacks PTZ alone, and 01011 lacks live and export. Sorting by uuid
        // gives the same text for the same rights, so a plain comparison before and after an edit
        // is enough.
        return TestDatabase::scalar(
                   QStringLiteral("SELECT string_agg(ch.\"Uuid\" || ':' || ch.\"Right_Live\"::int "
                                  "|| ch.\"Right_Playback\"::int || ch.\"Right_Export\"::int || ch.\"Right_Audio\"::int "
                                  "|| ch.\"Right_PTZ\"::int, ' ' ORDER BY ch.\"Uuid\") "
                                  "FROM public.\"Channels\" ch JOIN public.\"Devices\" d ON d.id = ch.\"DeviceId\" "
                                  "WHERE d.\"UserId\" = %1")
                       .arg(userId))
            .toString();
    };
    // A user's stored recorders, as "endpoint name".
    const auto rows = [](int userId) {
        return TestDatabase::scalar(QStringLiteral("SELECT string_agg(\"Endpoint\" || ' ' || name, '|') FROM "
                                                   "public.\"Devices\" WHERE \"UserId\" = %1")
                                        .arg(userId))
            .toString();
    };
    const auto row = [](const std::string& endpoint, const char* name) {
        return QString::fromStdString(endpoint) + QLatin1Char(' ') + QLatin1String(name);
    };
    ASSERT_TRUE(waitFor([&] { return isLoggedIn(sim.Endpoint()) && channelRows(sim.Endpoint()) == 4; }));
    // The guest may not watch the first channel live nor export it; the admin may not
    // turn the second.
    ASSERT_TRUE(TestDatabase::run(
        QStringLiteral("UPDATE public.\"Channels\" ch SET (\"Right_Live\", \"Right_Export\") = (false, false) "
                       "FROM public.\"Devices\" d WHERE d.id = ch.\"DeviceId\" AND d.\"UserId\" = %1 AND ch.\"Uuid\" = "
                       "(SELECT min(\"Uuid\") FROM public.\"Channels\")")
            .arg(guestId)));
    ASSERT_TRUE(TestDatabase::run(
        QStringLiteral("UPDATE public.\"Channels\" ch SET \"Right_PTZ\" = false FROM public.\"Devices\" d "
                       "WHERE d.id = ch.\"DeviceId\" AND d.\"UserId\" = %1 AND ch.\"Uuid\" = "
                       "(SELECT max(\"Uuid\") FROM public.\"Channels\")")
            .arg(adminId)));
    const QString adminGiven = rights(adminId);
    const QString guestGiven = rights(guestId);
    // Proves that each update above hit exactly one channel of its user. If an update matched
    // nothing, the later comparisons would hold without testing anything.
    ASSERT_EQ(1, adminGiven.count(QStringLiteral(":11110"))) << adminGiven.toStdString();
    ASSERT_EQ(1, guestGiven.count(QStringLiteral(":01011"))) << guestGiven.toStdString();
    const QString guestRow = row(sim.Endpoint(), "Hall");
    ASSERT_EQ(guestRow, rows(guestId));

    DeviceConnectionsDialog dialog(nullptr, ServerInfo(), controller);
    dialog.show();
    const struct {
        // The first edit stays at the same recorder and changes the name; the second points the
        // port at the other simulator and gives a new name as well.
        const char* what;
        const char* name;
        recsim::RecorderSimulator& at;
    } edits[] = {
        {"a new name", "Hall renamed", sim},
        {"a new address of the same recorder", "Hall moved", moved},
    };
    // Follows the recorder from edit to edit: the second pass has to select the row where the
    // first one left it.
    std::string endpoint = sim.Endpoint();
    for (const auto& e : edits) {
        SCOPED_TRACE(e.what);
        ASSERT_TRUE(waitFor([&] { return dialog.table()->model()->rowCount() == 1; }));
        selectEndpoints(dialog.table(), {endpoint});
        const std::string old = endpoint;
        endpoint = e.at.Endpoint();
        // Made before the form is opened, so the report of the added server cannot come too early
        // to be seen.
        ServerAdded added(endpoint);
        {
            // The hook works the real form: it shows it, types the new values and presses OK. The
            // result handed back is the form's own, so the connections dialog goes on as after an
            // operator's edit.
            ModalRunner::ScopedDialogHook hook([&](QDialog& d) {
                d.show();
                typeInto(child<QLineEdit>(d, "nameEdit"), QString::fromLatin1(e.name));
                typeInto(child<QLineEdit>(d, "portEdit"), QString::number(e.at.Port()));
                child<QPushButton>(d, "okButton")->click();
                return d.result();
            });
            QTest::mouseClick(child<QPushButton>(dialog, "editButton"), Qt::LeftButton);
        }
        // The logged-in operator's session, once it holds the edit: its channels of the
        // recorder, and those without the PTZ right.
        const auto sessionChannels = [&](bool withoutPtzOnly) {
            int n = 0;
            for (const DeviceRecord& device : controller->userSession()->userDevices()) {
                // The name is compared too, because after a mere rename the session's older copy
                // has the same endpoint. Until the session has taken up the edit the count stays
                // 0.
                if (device.endpoint().toStdString() != endpoint || device.name != QLatin1String(e.name)) {
                    continue;
                }
                for (const ChannelRecord& channel : device.channels) {
                    n += withoutPtzOnly && channel.rightPtz ? 0 : 1;
                }
            }
            return n;
        };
        // Several parties have to catch up: the client's report, its login, the database row, the
        // old address and the session. For the rename old equals endpoint, and then no address has
        // to vanish.
        ASSERT_TRUE(waitFor([&] {
            return added.seen && isLoggedIn(endpoint) && rows(adminId) == row(endpoint, e.name)
                   && (old == endpoint || !holds(old)) && sessionChannels(false) == 2;
        }));
        EXPECT_EQ(row(endpoint, e.name), rows(adminId));
        EXPECT_EQ(adminGiven, rights(adminId));
        // The guest's row has moved to the new address but is still called Hall, the name it had
        // before the admin's edits.
        EXPECT_EQ(row(endpoint, "Hall"), rows(guestId));
        EXPECT_EQ(guestGiven, rights(guestId));
        EXPECT_EQ(1, sessionChannels(true));
    }
}

// Two workstations share the database, each with its own key file for the recorder
// passwords. The second one's operator mends the wrong password of a recorder that the
// admin also holds, stored with the first one's key: the admin's row keeps its name and
// password, and the admin's next login on the first workstation reads it and is told
// nothing.
TEST_F(DeviceDialogs, AnEditOnOneWorkstationLeavesTheOtherUsersStoredLoginReadable)
{
    QTemporaryDir first;
    QTemporaryDir second;
    ASSERT_TRUE(first.isValid() && second.isValid());
    // The key file is a setting of the whole process, so switching it is what makes this one
    // program act as either workstation. It stays switched until the next call.
    const auto workstation = [](const QTemporaryDir& folder) {
        SecretCipher::setKeyFile(folder.path() + QStringLiteral("/device.key"));
    };
    const int op2Id = addAccount(QStringLiteral("op2"), QStringLiteral("op2-pw"), true);
    recsim::RecorderSimulator& sim = startRecorder(recorder(1));
    const std::string endpoint = sim.Endpoint();
    // Writes the row directly, without a client or a form. The password is encrypted with the key
    // file set at that moment, so workstation() has to be called before it.
    const auto store = [&](int userId, const char* name, const char* password) {
        DeviceRecord device;
        device.name = QLatin1String(name);
        device.address = QStringLiteral("127.0.0.1");
        device.port = sim.Port();
        device.login = QLatin1String(kLogin);
        device.pass = QLatin1String(password);
        int id = -1;
        return DatabaseManager::insertDeviceRecord(userId, device, id);
    };
    // A user's stored recorder: its name and its password as the given workstation reads it.
    const auto stored = [&](int userId, const QTemporaryDir& at, QString& name) {
        const QVariant pass = TestDatabase::scalar(
            QStringLiteral("SELECT pass FROM public.\"Devices\" WHERE \"UserId\" = %1").arg(userId));
        name = TestDatabase::scalar(QStringLiteral("SELECT name FROM public.\"Devices\" WHERE \"UserId\" = %1").arg(userId))
                   .toString();
        // Reading switches the key file to that of the given workstation and leaves it there, so
        // code after a call must set the one it needs. The password comes back as the result and
        // the name through the parameter.
        workstation(at);
        bool ok = false;
        const QString plain = SecretCipher::decrypt(pass.toString(), &ok);
        // A marker that equals neither password, so a row that the given key cannot decrypt shows
        // up clearly in the comparison.
        return ok ? plain : QStringLiteral("<unreadable>");
    };
    workstation(first);
    ASSERT_TRUE(store(adminId, "RecB", kPassword));
    workstation(second);
    ASSERT_TRUE(store(op2Id, "RecB-op2", "wrong-pw"));

    ShownErrors shown;
    boost::shared_ptr<UiController> op2 = loginAs(QStringLiteral("op2"), QStringLiteral("op2-pw"));
    // Only the entry in the client is awaited and not a login, since the password stored for this
    // user is wrong.
    ASSERT_TRUE(waitFor([&] { return holds(endpoint); }));
    {
        // The report has to be watched from before the edit. The hook further down has to live
        // until the click has returned, which is why both share this block with the dialog.
        ServerAdded added(endpoint);
        DeviceConnectionsDialog dialog(nullptr, ServerInfo(), op2);
        dialog.show();
        ASSERT_TRUE(waitFor([&] { return dialog.table()->model()->rowCount() == 1; }));
        selectEndpoints(dialog.table(), {endpoint});
        ModalRunner::ScopedDialogHook hook([&](QDialog& d) {
            d.show();
            typeInto(child<QLineEdit>(d, "passEdit"), QString::fromLatin1(kPassword));
            child<QPushButton>(d, "okButton")->click();
            return d.result();
        });
        QTest::mouseClick(child<QPushButton>(dialog, "editButton"), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return added.seen && isLoggedIn(endpoint); }));
    }
    QString name;
    // The editor's row carries the mended password under the second key, while the admin's row
    // must still open with the first one: an edit that wrote its own encrypted text into both rows
    // would make the second check fail.
    EXPECT_EQ(QString::fromLatin1(kPassword), stored(op2Id, second, name));
    EXPECT_EQ(QStringLiteral("RecB-op2"), name);
    EXPECT_EQ(QString::fromLatin1(kPassword), stored(adminId, first, name));
    EXPECT_EQ(QStringLiteral("RecB"), name);
    op2->logout();
    op2.reset();
    // Until the client has let go of the recorder, the login check below could be met by the
    // connection of op2 and not by the admin's.
    ASSERT_TRUE(waitFor([&] { return !holds(endpoint); }));

    workstation(first);
    loginAdmin();
    ASSERT_TRUE(waitFor([&] { return isLoggedIn(endpoint); }));
    EXPECT_EQ(serverOf(endpoint).GetName(), "RecB");
    // Errors have been collected since before the first login, so this covers the edit, the logout
    // and the admin's login together.
    EXPECT_TRUE(shown.texts.isEmpty()) << shown.texts.join(QStringLiteral(" | ")).toStdString();
}

// A deferred check on the recorders' rows that refuses every COMMIT, while it lives.
class CommitRefused
{
public:
    CommitRefused()
    {
        // The trigger is deferred, so the statements of a transaction succeed and the function
        // raises its error at COMMIT, which rolls the whole transaction back. This reaches the one
        // failure that a check of single statements would not see.
        made = TestDatabase::run(QStringLiteral(
            "CREATE FUNCTION refuse_commit() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
            "RAISE EXCEPTION 'refused at the end'; END $$; "
            "CREATE CONSTRAINT TRIGGER refuse_commit AFTER INSERT OR UPDATE OR DELETE ON public.\"Devices\" "
            "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION refuse_commit()"));
    }
    ~CommitRefused()
    {
        // The trigger goes before the function it depends on. IF EXISTS lets the clean-up run also
        // when the constructor did not get as far as making them.
        TestDatabase::run(QStringLiteral("DROP TRIGGER IF EXISTS refuse_commit ON public.\"Devices\"; "
                                         "DROP FUNCTION IF EXISTS refuse_commit()"));
    }
    // A constructor has no result to return, so the test has to assert this flag: without the
    // trigger the edit would be stored and the test would fail in a misleading place.
    bool made = false;
};

// An edit to a new address whose rows are not stored (the key file is no key, so the
// password cannot be encrypted; or the server refuses the COMMIT) is told in a box, and
// the form says that the change was not stored and stays open: the client keeps the
// recorder at its old address, logged in, and every user's row stays as it was.
TEST_F(DeviceDialogs, AnEditThatIsNotStoredLeavesTheClientAsItWasAndSaysSo)
{
    // The fragment in the last column must appear in the error box, which proves that the edit
    // failed for the intended reason and not for some other one.
    const struct {
        const char* what;
        bool noKey;
        const char* told;
    } cases[] = {
        {"the password cannot be encrypted", true, "is not a regular file"},
        {"the server refuses the COMMIT", false, "refused at the end"},
    };
    const boost::shared_ptr<UiController> controller = loginAdmin();
    recsim::RecorderSimulator& sim = startRecorder(recorder(1));
    recsim::RecorderSimulator& moved = startRecorder(recorder(1));
    const std::string endpoint = sim.Endpoint();
    client().AddServer(infoOf(sim, "Hall"));
    ASSERT_TRUE(waitFor([&] { return isLoggedIn(endpoint) && storedRows(endpoint) == 2; }));
    const auto names = [] {
        return TestDatabase::scalar(QStringLiteral("SELECT string_agg(DISTINCT name, '|') FROM public.\"Devices\"")).toString();
    };
    QTemporaryDir keys;
    ASSERT_TRUE(keys.isValid());
    const QString noKey = keys.path() + QStringLiteral("/device.key");
    // The link leads to a device that can be opened and read but is not a regular file, so the key
    // is refused for what it is and not for being absent.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), noKey));
    const QString goodKey = SecretCipher::keyFile();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Empty in the first case. In the second it holds the trigger, and the pointer allows it
        // to be dropped in the middle of the loop body.
        std::unique_ptr<CommitRefused> refused;
        if (c.noKey) {
            SecretCipher::setKeyFile(noKey);
        } else {
            refused = std::make_unique<CommitRefused>();
            ASSERT_TRUE(refused->made);
        }
        // A new collector for each case, so the first text belongs to the failure of that case.
        ShownErrors shown;
        QString said;
        bool open = false;
        {
            DeviceConnectionsDialog dialog(nullptr, ServerInfo(), controller);
            dialog.show();
            ASSERT_TRUE(waitFor([&] { return dialog.table()->model()->rowCount() == 1; }));
            selectEndpoints(dialog.table(), {endpoint});
            ModalRunner::ScopedDialogHook hook([&](QDialog& d) {
                d.show();
                typeInto(child<QLineEdit>(d, "nameEdit"), QStringLiteral("Hall moved"));
                typeInto(child<QLineEdit>(d, "portEdit"), QString::number(moved.Port()));
                child<QPushButton>(d, "okButton")->click();
                // Read inside the hook, right after the OK click has returned: the form exists
                // only while the dialog is running it. An invisible label gives an empty text,
                // which fails the comparison below.
                QLabel* label = child<QLabel>(d, "errorLabel");
                said = label->isVisibleTo(&d) ? label->text() : QString();
                // Still visible and with result 0 means that the click neither accepted nor closed
                // the form, so the operator can change the values or cancel.
                open = d.isVisible() && d.result() == 0;
                return d.result();
            });
            QTest::mouseClick(child<QPushButton>(dialog, "editButton"), Qt::LeftButton);
        }
        // The good key file and the normal COMMIT are put back before the checks, so the next case
        // starts from a working database.
        SecretCipher::setKeyFile(goodKey);
        refused.reset();
        EXPECT_EQ(QStringLiteral("The change was not stored: the recorder stays as it was."), said);
        EXPECT_TRUE(open);
        ASSERT_FALSE(shown.texts.isEmpty());
        EXPECT_TRUE(shown.texts[0].contains(QLatin1String(c.told))) << shown.texts[0].toStdString();
        EXPECT_TRUE(holds(endpoint));
        EXPECT_TRUE(isLoggedIn(endpoint));
        EXPECT_FALSE(holds(moved.Endpoint()));
        // The old name, two rows at the old endpoint and none at the new one: neither half of the
        // move, removing or adding, has taken effect.
        EXPECT_EQ(serverOf(endpoint).GetName(), "Hall");
        EXPECT_EQ(2, storedRows(endpoint));
        EXPECT_EQ(0, storedRows(moved.Endpoint()));
        // The query joins the distinct names, so the single word Hall also says that no user's row
        // was renamed.
        EXPECT_EQ(QStringLiteral("Hall"), names());
    }
}

// A deletion the server refuses at its COMMIT is told, and the client keeps the
// recorder: it is still listed, still logged in and still stored for every user; once the
// server takes it, the same deletion goes through.
TEST_F(DeviceDialogs, ADeletionThatIsNotStoredLeavesTheRecorderInTheClient)
{
    const boost::shared_ptr<UiController> controller = loginAdmin();
    recsim::RecorderSimulator& sim = startRecorder(recorder(1));
    const std::string endpoint = sim.Endpoint();
    client().AddServer(infoOf(sim, "Hall"));
    ASSERT_TRUE(waitFor([&] { return isLoggedIn(endpoint) && storedRows(endpoint) == 2; }));
    DeviceConnectionsDialog dialog(nullptr, ServerInfo(), controller);
    dialog.show();
    ASSERT_TRUE(waitFor([&] { return dialog.table()->model()->rowCount() == 1; }));
    // The same steps serve the refused and the accepted deletion, so the trigger is the one
    // difference between the two runs.
    const auto remove = [&] {
        selectEndpoints(dialog.table(), {endpoint});
        ModalRunner::ScopedDialogHook hook([&](QDialog& d) {
            auto* box = qobject_cast<MessageDialog*>(&d);
            EXPECT_TRUE(box);
            if (box) {
                // Consents to the question, so that what keeps the recorder in the first run is
                // the database and not the operator.
                box->destruct();
                return box->dialogResult();
            }
            return 0;
        });
        QTest::mouseClick(child<QPushButton>(dialog, "deleteButton"), Qt::LeftButton);
    };
    {
        ShownErrors shown;
        // Declared after the collector and therefore destroyed before it: at the end of this block
        // the trigger is gone and the second deletion can be stored.
        CommitRefused refused;
        ASSERT_TRUE(refused.made);
        remove();
        // Checked straight after the click, without waiting: the error is told before the button's
        // action returns.
        ASSERT_EQ(1, shown.texts.size());
        EXPECT_TRUE(shown.texts[0].contains(QStringLiteral("refused at the end"))) << shown.texts[0].toStdString();
    }
    EXPECT_TRUE(holds(endpoint));
    EXPECT_TRUE(isLoggedIn(endpoint));
    EXPECT_EQ(1, dialog.table()->model()->rowCount());
    EXPECT_EQ(2, storedRows(endpoint));

    remove();
    ASSERT_TRUE(waitFor([&] { return dialog.table()->model()->rowCount() == 0; }));
    EXPECT_FALSE(holds(endpoint));
    EXPECT_EQ(0, storedRows(endpoint));
}

TEST_F(DeviceDialogs, ConnectionsDialogOpensTheNamedServersFormAtOnce)
{
    const boost::shared_ptr<UiController> controller = loginAdmin();
    // This server was never added to the client. The dialog opens its form from the data it is
    // given, not from a lookup.
    ServerInfo named;
    named.connection = ServerConnectionInfoEx("127.0.0.1", 9300, "", "", "Named", "keeper", "", 0,
                                              CONNECTION_METHOD_IP);
    std::vector<QString> forms;
    ModalRunner::ScopedDialogHook hook([&](QDialog& d) {
        auto* form = qobject_cast<DeviceConnectionsEditDialog*>(&d);
        // Joins title and name into one text, so a single comparison checks both the kind of form
        // and its server. Any other dialog is recorded by its object name and would fail that
        // comparison.
        forms.push_back(form ? text(*form, "titleLabel") + ":" + child<QLineEdit>(*form, "nameEdit")->text()
                             : d.objectName());
        return 0;
    });
    {
        DeviceConnectionsDialog dialog(nullptr, named, controller);
        // The constructor itself opens nothing; the form comes from the event loop afterwards,
        // although the connections dialog is never shown here.
        EXPECT_TRUE(forms.empty());
        ASSERT_TRUE(waitFor([&] { return !forms.empty(); }));
        EXPECT_EQ(forms.front(), QStringLiteral("EDIT DEVICE:Named"));
    }
    forms.clear();
    {
        DeviceConnectionsDialog dialog(nullptr, ServerInfo(), controller);
        // The counter-check: with an empty server the events run for a while and no form may
        // appear.
        spin(100);
        EXPECT_TRUE(forms.empty());
    }
}

TEST_F(DeviceDialogs, ConnectionsDialogDoesNothingWithoutTheDeviceRight)
{
    recsim::RecorderSimulator& sim = startRecorder(recorder());
    client().AddServer(infoOf(sim, "Kept"));
    ASSERT_TRUE(waitFor([&] { return holds(sim.Endpoint()); }));
    int dialogs = 0;
    // Consents to a question if one comes up, so a deletion that got past the right would really
    // be carried out and show in the client as well as in the count.
    ModalRunner::ScopedDialogHook hook([&](QDialog& d) {
        ++dialogs;
        if (auto* box = qobject_cast<MessageDialog*>(&d)) {
            box->destruct();
            return box->dialogResult();
        }
        return 0;
    });
    const boost::shared_ptr<UiController> guest = loginAs(QStringLiteral("guest"), QStringLiteral("guest-pw"));
    // Two kinds of caller without the right: a logged-in guest, and no controller at all, for
    // which the weak pointer is empty.
    for (const boost::weak_ptr<UiController>& who : {boost::weak_ptr<UiController>(guest), boost::weak_ptr<UiController>()}) {
        // Naming a server makes the dialog try its form by itself too, which the following spin
        // gives time to happen.
        DeviceConnectionsDialog dialog(nullptr, serverOf(sim.Endpoint()), who);
        spin(100);
        dialog.add();
        dialog.search();
        dialog.edit(serverOf(sim.Endpoint()));
        // Selects a row for the two calls without arguments, which act on the selection and would
        // otherwise have nothing to refuse.
        dialog.table()->selectRow(0);
        dialog.edit();
        dialog.remove();
    }
    EXPECT_EQ(dialogs, 0);
    spin(100);
    EXPECT_TRUE(holds(sim.Endpoint()));
    // Five calls in each of two passes, add, search, edit with a server, edit and remove, make at
    // least 10 refusals. The forms tried at opening may add to that, so the bound is a lower one.
    EXPECT_GE(log.text().count(QStringLiteral("refused: the logged-in user lacks the device right")), 10);
}

TEST_F(DeviceDialogs, SearchDialogFindsTicksAndAddsTheMakersRecorders)
{
    loginAdmin();
    recsim::RecorderSimulator& front = startFindable("Front", vendorMac("-5A-10-01"));
    recsim::RecorderSimulator& back = startFindable("Back", vendorMac("-5A-10-02"), "RSV00000000000001002");
    recsim::RecorderSimulator& foreign = startFindable("Foreign", "AA-BB-CC-10-00-03");
    // The probes go to these three simulators' ports. The foreign one answers as well, but its MAC
    // is not the maker's, so two rows are expected from three recorders.
    searchPorts({front.DiscoveryPort(), back.DiscoveryPort(), foreign.DiscoveryPort()});
    // Counts searches by the line each one leaves in the log, which tells a second search from one
    // that merely reported more.
    const auto searches = [&] { return log.text().count(QStringLiteral("RSNetSearchDev [RsClient::SearchServers]")); };

    DeviceSearchDialog dialog(ServerInfoList(), nullptr, 60000);
    EXPECT_EQ(text(dialog, "titleLabel"), QStringLiteral("SEARCH DEVICE"));
    EXPECT_EQ(text(dialog, "refreshButton"), QStringLiteral("Refresh"));
    EXPECT_EQ(text(dialog, "addButton"), QStringLiteral("Add Selected devices"));
    EXPECT_EQ(text(dialog, "closeButton2"), QStringLiteral("Close"));
    EXPECT_FALSE(enabled(dialog, "addButton"));
    QTableView* table = dialog.table();
    const QStringList headers = {"Select", "Device", "IP", "Port", "MAC", "Login", "Password", "IP/P2P", "P2P ID"};
    const int widths[] = {60, 150, 150, 60, 150, 100, 100, 60, 150};
    // Eight columns are compared by header and width. The ninth is checked below by its header
    // alone.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(table->model()->headerData(i, Qt::Horizontal).toString(), headers.at(i));
        EXPECT_EQ(table->columnWidth(i), widths[i]) << i;
    }
    EXPECT_EQ(table->model()->headerData(8, Qt::Horizontal).toString(), headers.at(8));
    EXPECT_EQ(table->horizontalHeader()->sortIndicatorSection(), 2);
    EXPECT_EQ(table->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);

    // Shown: one search; the panel closes at the first report.
    dialog.show();
    // The panel closes at the first report, when the second recorder may not be listed yet, so the
    // rows and the panel are both waited for.
    ASSERT_TRUE(waitFor([&] { return dialog.model()->rowCount() == 2 && !dialog.waitPanel()->isVisible(); }));
    // Leaves time for the foreign recorder's answer or a second search; either would change the
    // numbers checked next.
    spin(100);
    EXPECT_EQ(searches(), 1);
    EXPECT_EQ(dialog.model()->rowCount(), 2);
    grabPicture(dialog, QStringLiteral("search_dialog"));

    // Refresh empties the table and searches again.
    dialog.model()->addDevice(found("127.0.0.1", 7300, vendorMac("-5A-10-09"), "Stale"));
    ASSERT_EQ(dialog.model()->rowCount(), 3);
    QTest::mouseClick(child<QPushButton>(dialog, "refreshButton"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return dialog.model()->rowCount() == 2; }));
    EXPECT_EQ(searches(), 2);

    // Copy IP / Copy P2P act on the first selected row.
    int backRow = -1;
    // The table is sorted by address and the simulators share theirs, so the order of the two rows
    // is not relied on and the row is looked up by its name.
    for (int row = 0; row < table->model()->rowCount(); ++row) {
        if (table->model()->index(row, 1).data().toString() == QLatin1String("Back")) {
            backRow = row;
        }
    }
    ASSERT_GE(backRow, 0);
    // With rows 0 and 1 the other one is 1 minus this one.
    const int frontRow = 1 - backRow;
    int menus = 0;
    QString pick;
    // Plays the operator's choice: the action whose text equals pick is returned, and null, as for
    // a dismissed menu, when there is none. The count shows whether a menu came up at all.
    ModalRunner::ScopedMenuHook menuHook([&](QMenu& menu, const QPoint&) -> QAction* {
        ++menus;
        EXPECT_EQ(menu.objectName(), QStringLiteral("subMenu"));
        for (QAction* action : menu.actions()) {
            if (action->text() == pick) {
                return action;
            }
        }
        return nullptr;
    });
    table->clearSelection();
    // Without a selected row no menu may open; further down the same holds for the null point,
    // even with two rows selected.
    dialog.showContextMenu(QPoint(5, 5));
    EXPECT_EQ(menus, 0);
    // Back is selected before Front, so the first selected row is Back wherever the sorting puts
    // it. Its P2P id on the clipboard proves which row was used.
    table->selectionModel()->select(table->model()->index(backRow, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    table->selectionModel()->select(table->model()->index(frontRow, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    dialog.showContextMenu(QPoint());
    EXPECT_EQ(menus, 0);
    pick = QStringLiteral("Copy P2P");
    dialog.showContextMenu(QPoint(5, 5));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("RSV00000000000001002"));
    pick = QStringLiteral("Copy IP");
    dialog.showContextMenu(QPoint(5, 5));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(menus, 2);

    // A tick enables adding; the P2P choice is still added by address.
    QAbstractItemModel* view = table->model();
    // Ticks, clears and ticks again, so the button is seen to follow the box in both directions
    // and not just to switch on once.
    ASSERT_TRUE(view->setData(view->index(backRow, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(enabled(dialog, "addButton"));
    ASSERT_TRUE(view->setData(view->index(backRow, 0), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(enabled(dialog, "addButton"));
    ASSERT_TRUE(view->setData(view->index(backRow, 0), Qt::Checked, Qt::CheckStateRole));
    // The columns are those of the header list above: 7 is the choice between IP and P2P, 5 the
    // login and 6 the password.
    ASSERT_TRUE(view->setData(view->index(backRow, 7), QStringLiteral("P2P")));
    ASSERT_TRUE(view->setData(view->index(backRow, 5), QString::fromLatin1(kLogin)));
    ASSERT_TRUE(view->setData(view->index(backRow, 6), QString::fromLatin1(kPassword)));
    QTest::mouseClick(child<QPushButton>(dialog, "addButton"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_TRUE(waitFor([&] { return isLoggedIn(back.Endpoint()) && storedRows(back.Endpoint()) == 2; }));
    EXPECT_EQ(serverOf(back.Endpoint()).connection.connectionMethod, CONNECTION_METHOD_IP);
    EXPECT_EQ(serverOf(back.Endpoint()).GetName(), "Back");
    // Front was listed but not ticked, so it must not have been added along with the other.
    EXPECT_FALSE(holds(front.Endpoint()));

    // The held recorder is shown disabled at the next search.
    DeviceSearchDialog again(client().GetServers(), nullptr, 60000);
    again.show();
    ASSERT_TRUE(waitFor([&] { return again.model()->rowCount() == 2 && !again.waitPanel()->isVisible(); }));
    for (int row = 0; row < 2; ++row) {
        const QModelIndex name = again.model()->index(row, 1);
        // The flag is turned into a bool, so enabled has to equal not being Back: one line covers
        // both the held row and the free one.
        EXPECT_EQ(bool(again.model()->flags(name) & Qt::ItemIsEnabled), name.data().toString() != "Back");
        if (name.data().toString() == "Back") {
            EXPECT_EQ(again.model()->index(row, 6).data(Qt::EditRole).toString(), QString::fromLatin1(kPassword));
        }
    }
    EXPECT_FALSE(log.text().contains(QLatin1String(kPassword)));
}

TEST_F(DeviceDialogs, SearchPanelClosesAtAnyFirstReportOrAtTheTimeout)
{
    // Only a foreign recorder answers: its report is dropped, yet it ends the wait,
    // long before the search's own timer.
    recsim::RecorderSimulator& foreign = startFindable("Foreign", "AA-BB-CC-20-00-01");
    searchPorts({foreign.DiscoveryPort()});
    {
        // The search's own limit is ten minutes and the deadline below one minute, so a wait that
        // ends without a hit was ended by the report.
        DeviceSearchDialog dialog(ServerInfoList(), nullptr, 600000);
        bool panelUp = false;
        // Before the show the panel is hidden too, so the wait needs proof that it was up. The
        // queued slot looks at it from the event loop after showed, and the condition then means
        // up first and down later.
        QObject::connect(&dialog, &DeviceSearchDialog::showed, &dialog,
                         [&] { panelUp = dialog.waitPanel()->isVisible(); }, Qt::QueuedConnection);
        const SearchDeadline deadline(dialog);
        dialog.show();
        ASSERT_TRUE(waitFor([&] { return panelUp && !dialog.waitPanel()->isVisible(); }));
        ASSERT_FALSE(deadline.hit()) << "no report ended the wait within 60 s; rows: " << dialog.model()->rowCount()
                                     << ", searches: "
                                     << log.text().count(QStringLiteral("RSNetSearchDev [RsClient::SearchServers]"));
        // The panel's text and the empty table together show that a search ran and that the
        // foreign recorder was not listed.
        EXPECT_EQ(dialog.waitPanel()->text(), QStringLiteral("Searching..."));
        EXPECT_EQ(dialog.model()->rowCount(), 0);
    }

    // Nobody answers: the timer ends the wait; nothing can be added.
    searchPorts({1});
    DeviceSearchDialog dialog(ServerInfoList(), nullptr, 300);
    bool panelUp = false;
    QObject::connect(&dialog, &DeviceSearchDialog::showed, &dialog,
                     [&] { panelUp = dialog.waitPanel()->isVisible(); }, Qt::QueuedConnection);
    dialog.show();
    ASSERT_TRUE(waitFor([&] { return panelUp && !dialog.waitPanel()->isVisible(); }));
    EXPECT_EQ(dialog.model()->rowCount(), 0);
    EXPECT_FALSE(enabled(dialog, "addButton"));
}

// A search that nobody answers holds its busy panel until the search's timer; the
// dialog's owner closing it, or deleting it with itself, ends that wait at once, and
// the dialog is gone long before that timer.
TEST_F(DeviceDialogs, ASearchEndsWhenItsDialogIsClosedOrDeletedMeanwhile)
{
    // A peer that takes the probe and never answers.
    QUdpSocket silent;
    // Port 0 lets the system pick a free one, which localPort() then gives to the search. The
    // socket stays open without being read, so the probe has a receiver and gets no answer.
    ASSERT_TRUE(silent.bind(QHostAddress(QHostAddress::LocalHost), 0));
    searchPorts({silent.localPort()});
    const struct {
        const char* name;
        bool deleteOwner;
    } cases[] = {{"closed", false}, {"deleted with its owner", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* owner = new QWidget;
        // The guarded pointers turn null when their objects are deleted, so the lambdas and checks
        // below can ask about a dialog or an owner that may be gone.
        QPointer<QWidget> ownerAlive(owner);
        QPointer<DeviceSearchDialog> dialog(new DeviceSearchDialog(ServerInfoList(), owner, 600000));
        // The owner acts from within the search's wait, once its panel shows.
        bool acted = false;
        // Asks every 20 ms whether the panel is up and acts once. The search blocks inside the
        // show, so a timer that fires in its loop is the way to act in the middle of it.
        QTimer act;
        act.setInterval(20);
        QObject::connect(&act, &QTimer::timeout, &act, [&] {
            if (acted || !dialog || !dialog->waitPanel()->isVisible()) {
                return;
            }
            // Set before the act, because deleting or closing may run further code, and a later
            // tick must not act a second time.
            acted = true;
            if (c.deleteOwner) {
                // Deletes the dialog as a child of its owner while the dialog's own wait is still
                // on the stack, which that wait has to survive.
                delete owner;
            } else {
                dialog->close();
            }
        });
        act.start();
        // A wait that outlives the owner's act is ended here and told, rather than
        // sat out to the search's timer.
        bool stuck = false;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, &watchdog, [&] {
            if (dialog && dialog->waitPanel()->isVisible()) {
                stuck = true;
                // Closes the panel alone, so the wait returns and the test can go on to report the
                // failure.
                dialog->waitPanel()->accept();
            }
        });
        watchdog.start(60000);
        dialog->show();
        // The limit of 120 s lies above the watchdog's 60 s, so a stuck wait is ended and named by
        // the watchdog first.
        const bool ended = waitFor([&] { return acted && (!dialog || !dialog->waitPanel()->isVisible()); }, 120000);
        act.stop();
        watchdog.stop();
        EXPECT_TRUE(ended) << "acted: " << acted;
        EXPECT_FALSE(stuck) << "the search's wait outlived its dialog's " << c.name << " by 60 s";
        if (c.deleteOwner) {
            EXPECT_TRUE(dialog.isNull());
        } else {
            ASSERT_FALSE(dialog.isNull());
            EXPECT_FALSE(dialog->isVisible());
        }
        // Frees the owner in the closed case. In the other case the guarded pointer is null by
        // now, and deleting null does nothing.
        delete ownerAlive.data();
    }
}

TEST_F(DeviceDialogs, DialogsFollowTheInterfaceLanguage)
{
    const boost::shared_ptr<UiController> controller = loginAdmin();
    // The four dialogs are built before the language changes, so the test is about texts that are
    // replaced in open objects and not about texts chosen at construction.
    DeviceConnectionsDialog connections(nullptr, ServerInfo(), controller);
    DeviceConnectionsEditDialog added(nullptr, false, ServerInfo());
    ServerInfo stored;
    stored.connection = ServerConnectionInfoEx("10.0.0.9", 9000, "", "", "Stored", "keeper", "", 0,
                                               CONNECTION_METHOD_IP);
    DeviceConnectionsEditDialog edited(nullptr, true, stored);
    DeviceSearchDialog search(ServerInfoList(), nullptr);
    const struct {
        int language;
        const char* connections;
        const char* added;
        const char* edited;
        const char* save;
        const char* search;
    } cases[] = {
        {1, "GERÄTEVERBINDUNGEN VERWALTEN", "NEUES GERÄT", "GERÄT BEARBEITEN", "Speichern", "GERÄTESUCHE"},
        {2, "УПРАВЛЕНИЕ ПОДКЛЮЧЕНИЯМИ", "НОВОЕ УСТРОЙСТВО", "ИЗМЕНЕНИЕ УСТРОЙСТВА", "Сохранить", "ПОИСК УСТРОЙСТВ"},
        {3, "КЕРУВАННЯ ПІДКЛЮЧЕННЯМИ", "НОВИЙ ПРИСТРІЙ", "ЗМІНА ПРИСТРОЮ", "Зберегти", "ПОШУК ПРИСТРОЇВ"},
    };
    for (const auto& c : cases) {
        // The language lasts for one pass of the loop; leaving the scope takes it back, which the
        // English titles checked after the loop confirm.
        ScopedLanguage language(c.language);
        ASSERT_TRUE(language.installed()) << c.language;
        EXPECT_EQ(text(connections, "titleLabel"), QString::fromUtf8(c.connections));
        EXPECT_EQ(text(added, "titleLabel"), QString::fromUtf8(c.added));
        // The edit form stays an edit form in every language.
        EXPECT_EQ(text(edited, "titleLabel"), QString::fromUtf8(c.edited));
        EXPECT_EQ(text(edited, "okButton"), QString::fromUtf8(c.save));
        EXPECT_EQ(text(search, "titleLabel"), QString::fromUtf8(c.search));
        EXPECT_NE(connections.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Device name"));
        // New texts must not touch what was entered: the address stays, and the type combo keeps
        // its index although its entries may be worded anew.
        EXPECT_EQ(child<QLineEdit>(edited, "ipEdit")->text(), QStringLiteral("10.0.0.9"));
        EXPECT_EQ(child<QComboBox>(edited, "typeCombo")->currentIndex(), 0);
    }
    EXPECT_EQ(text(connections, "titleLabel"), QStringLiteral("MANAGE DEVICE CONNECTIONS"));
    EXPECT_EQ(text(edited, "titleLabel"), QStringLiteral("EDIT DEVICE"));
}

// A crash inside a test of this program: the application object's crash writer reports
// it, then lets the sanitizer, where one is built in, print where it was; the crash's
// lines reach the test's log in the temporary folder that TMPDIR names, not in /tmp.
TEST(DeviceDialogsCrash, ACrashShowsTheSanitizersStackAndItsLinesReachTheLogUnderTmpdir)
{
    ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
    // The child starts with this TMPDIR: its settings, its report and its log are made
    // there. It runs this body again, and then finds the folder already named.
    const char* const kFolder = "QUOREL_CRASH_TEST_FOLDER";
    // Filled only in the parent. The child inherits the folder's name through the environment and
    // leaves this empty, so it neither makes a second folder nor removes the first.
    std::unique_ptr<QTemporaryDir> temp;
    QString folder = QFile::decodeName(qgetenv(kFolder));
    // Whether the variable was set is kept apart from its value, since an unset one and an empty
    // one read the same through qgetenv.
    const bool hadTemp = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray previous = qgetenv("TMPDIR");
    if (folder.isEmpty()) {
        temp = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(temp->isValid());
        folder = temp->path() + QStringLiteral("/own-tmp");
        ASSERT_TRUE(QDir().mkpath(folder));
        qputenv(kFolder, QFile::encodeName(folder));
        qputenv("TMPDIR", QFile::encodeName(folder));
    }
    EXPECT_DEATH(
        {
            // The child's own database goes first: nothing drops it after a crash.
            DatabaseManager::close();
            TestDbRole::dropDatabaseReporting(TestDatabase::settings().name);
            TestLog log;
            Logger::Log(LOG_INFO, "DeviceDialogsCrash", "before the fault");
            // Not null: the undefined-behaviour checks would catch a null store first.
            *reinterpret_cast<volatile int*>(static_cast<std::uintptr_t>(64)) = 1;
        },
        kUnderSanitizer ? "MINIDUMPER: TopLevelFilter(.|\n)*AddressSanitizer: SEGV on unknown address"
                        : "MINIDUMPER: TopLevelFilter");
    // The parent's environment is put back once the child is dead and before the checks, so an
    // assertion that ends the test early leaves no changed variables behind.
    qunsetenv(kFolder);
    if (hadTemp) {
        qputenv("TMPDIR", previous);
    } else {
        qunsetenv("TMPDIR");
    }
    const QFileInfoList logs =
        QDir(folder).entryInfoList({QStringLiteral("quorel_appdb_test_*.log")}, QDir::Files, QDir::Name);
    // Exactly one log proves that the child wrote into the folder named by TMPDIR and that there
    // is no doubt which file to read.
    ASSERT_EQ(1, logs.size());
    QFile file(logs.first().absoluteFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString lines = QString::fromUtf8(file.readAll());
    // The first line was logged before the fault and the second by the crash writer after it, so
    // the log has kept its earlier content and was still written to during the crash.
    EXPECT_TRUE(lines.contains(QStringLiteral("[INFO] DeviceDialogsCrash: before the fault"))) << lines.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("[INFO] MINIDUMPER: TopLevelFilter"))) << lines.toStdString();
}
