// Names from recorders, database rows and users shown in the whole window and its
// dialogs: each one appears as the characters it holds. Qt reads a label or tooltip
// text that looks like markup as HTML (an <img> there makes the GUI thread read the
// named file), and a '&' in a menu, tab or button text as a shortcut mark.

#include "CameraPanel.h"
#include "CamerasView.h"
#include "Client.h"
#include "DeviceConnectionsDialog.h"
#include "DeviceConnectionsEditDialog.h"
#include "DeviceSearchDialog.h"
#include "DeviceSearchModel.h"
#include "EventPanel.h"
#include "EventTable.h"
#include "ExplorerPanel.h"
#include "MenuPanel.h"
#include "MessageDialog.h"
#include "PlainText.h"
#include "QuorelApplication.h"
#include "RecorderSimulator.h"
#include "RsServerProxy.h"
#include "TabPanel.h"
#include "TimeLinePanel.h"
#include "TimelineControl.h"
#include "Types.h"
#include "UserSetupDialog.h"
#include "WindowTestSupport.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTextDocument>

#include <algorithm>
#include <iostream>
#include <map>
#include <set>
#include <string>

namespace {

// Texts that Qt would take for markup, or '&' for a shortcut mark; each as it must be
// seen. The recorder's name field has room for 19 bytes and a NUL.
const QString kImage = QStringLiteral("<img src=/etc/hosts>");
const QString kRecorderImage = QStringLiteral("<img src=/dev/null>");
const QString kBold = QStringLiteral("<b>x</b>");
const QString kLink = QStringLiteral("<a href=x>y</a>");
const QString kEntity = QStringLiteral("R&amp;D");
const QString kLessThan = QStringLiteral("R&lt;D");
// A recorder's name with controls; the client keeps it without them.
const char* const kControlsSent = "Cam\x01\x1B[7mX";
const QString kControlsKept = QStringLiteral("Cam[7mX");

const QStringList& hostile()
{
    static const QStringList all{kImage, kRecorderImage, kBold, kLink, kEntity, kLessThan};
    return all;
}

// What a text shows: rich text rendered to its characters, plain text as it stands.
QString shown(const QString& text, bool rich)
{
    if (!rich) {
        return text;
    }
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

QString where(const QObject* object)
{
    QStringList path;
    for (const QObject* o = object; o != nullptr; o = o->parent()) {
        path.prepend(QLatin1String(o->metaObject()->className()) + QLatin1Char('#') + o->objectName());
    }
    return path.join(QLatin1Char('/'));
}

// Walks every widget and every item of every view. Each shown text that holds a
// hostile name is counted where it was seen; a text that Qt would render as markup
// with a hostile name left raw in it, or a shortcut text with a single '&' of one,
// is a fault.
class Sweep
{
public:
    void run()
    {
        for (QWidget* widget : QApplication::allWidgets()) {
            visit(widget);
        }
    }

    QStringList faults;
    std::map<QString, std::set<QString>> seen;  // hostile text -> where it was shown

    bool seenIn(const QString& text, const QString& part) const
    {
        const auto it = seen.find(text);
        if (it == seen.end()) {
            return false;
        }
        for (const QString& place : it->second) {
            if (place.contains(part)) {
                return true;
            }
        }
        return false;
    }

private:
    void visit(QWidget* widget)
    {
        const QString at = where(widget);
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            const bool rich = label->textFormat() == Qt::RichText
                              || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
            check(label->text(), rich, at + QStringLiteral(" text"));
        }
        if (!widget->toolTip().isEmpty()) {
            check(widget->toolTip(), Qt::mightBeRichText(widget->toolTip()), at + QStringLiteral(" tooltip"));
        }
        check(widget->windowTitle(), false, at + QStringLiteral(" title"));
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            check(edit->text(), false, at + QStringLiteral(" edit"));
        }
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            checkEntry(button->text(), at + QStringLiteral(" button"));
        }
        if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
            for (int i = 0; i < tabs->count(); ++i) {
                checkEntry(tabs->tabText(i), at + QStringLiteral(" tab %1").arg(i));
                check(tabs->tabToolTip(i), Qt::mightBeRichText(tabs->tabToolTip(i)), at + QStringLiteral(" tab tip"));
            }
        }
        if (auto* menu = qobject_cast<QMenu*>(widget)) {
            checkEntry(menu->title(), at + QStringLiteral(" menu title"));
            for (QAction* action : menu->actions()) {
                checkEntry(action->text(), at + QStringLiteral(" action"));
            }
        }
        if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
            if (view->model() != nullptr) {
                visitItems(view->model(), QModelIndex(), at + QStringLiteral(" item"), 0);
            }
        }
    }

    void visitItems(const QAbstractItemModel* model, const QModelIndex& parent, const QString& at, int depth)
    {
        if (depth > 4) {
            return;
        }
        for (int row = 0; row < model->rowCount(parent); ++row) {
            for (int column = 0; column < model->columnCount(parent); ++column) {
                const QModelIndex index = model->index(row, column, parent);
                // The views' delegates draw the display text as it stands.
                check(index.data(Qt::DisplayRole).toString(), false, at);
                const QString tip = index.data(Qt::ToolTipRole).toString();
                check(tip, Qt::mightBeRichText(tip), at + QStringLiteral(" tooltip"));
                if (column == 0 && model->hasChildren(index)) {
                    visitItems(model, index, at, depth + 1);
                }
            }
        }
    }

    void check(const QString& text, bool rich, const QString& at)
    {
        if (text.isEmpty()) {
            return;
        }
        for (const QChar c : text) {
            if (c == QChar(0x01) || c == QChar(0x1B)) {
                faults << at + QStringLiteral(": control character shown in \"%1\"").arg(text);
                break;
            }
        }
        const QString characters = shown(text, rich);
        for (const QString& h : hostile()) {
            if (rich && text.contains(h)) {
                faults << at + QStringLiteral(": \"%1\" rendered as markup in \"%2\"").arg(h, text);
            }
            if (characters.contains(h)) {
                seen[h].insert(at);
            }
        }
    }

    // A menu, tab or button text: '&' marks a shortcut unless doubled.
    void checkEntry(const QString& text, const QString& at)
    {
        for (const QString& h : hostile()) {
            QString doubled = h;
            doubled.replace(QLatin1Char('&'), QLatin1String("&&"));
            if (h.contains(QLatin1Char('&')) && text.contains(h) && !text.contains(doubled)) {
                faults << at + QStringLiteral(": '&' of \"%1\" taken as a shortcut in \"%2\"").arg(h, text);
            }
            if (text.contains(doubled)) {
                seen[h].insert(at);
            }
        }
    }
};

}  // namespace

TEST(PlainTextHelpers, TooltipsRenderTheCharactersAndEntriesShowEveryAmpersand)
{
    const QString texts[] = {QStringLiteral("Camera 01"), kImage, kBold, kLink, kEntity, kLessThan,
                             QStringLiteral("<b>first</b>\nsecond <i>line</i>"), QStringLiteral("a & b < c")};
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const QString tip = plainToolTip(text);
        // What Qt shows for the tooltip is the text itself.
        EXPECT_EQ(text.simplified(), shown(tip, Qt::mightBeRichText(tip)).simplified());
        if (!Qt::mightBeRichText(text)) {
            EXPECT_EQ(text, tip);
        }
        const QString entry = plainEntryText(text);
        EXPECT_EQ(text.count(QLatin1Char('&')) * 2, entry.count(QLatin1Char('&')));
        EXPECT_EQ(text, entryTextSource(entry));
    }
    QLabel label(kImage);
    EXPECT_EQ(&label, plainLabel(&label));
    EXPECT_EQ(Qt::PlainText, label.textFormat());
}

TEST_F(WindowTest, NamesFromRecordersRowsAndUsersAreShownAsTheyStandEverywhere)
{
    // The recorder names its channels.
    recsim::Config config = recsim::Config::Make(4, kRecorderLogin, kRecorderPassword);
    const std::string recorderNames[] = {kRecorderImage.toStdString(), kBold.toStdString(), kEntity.toStdString(),
                                         kControlsSent};
    for (int i = 0; i < 4; ++i) {
        config.channels[i].name = recorderNames[i];
    }
    recsim::RecorderSimulator sim(config);
    ASSERT_TRUE(sim.Start());

    // The logged-in user with an address, another user, the recorder's row and its
    // channel rows.
    ASSERT_TRUE(DatabaseManager::insertUser(
        UserRecord(kBold, PasswordHash::make(QStringLiteral("pw")), kImage + QStringLiteral("@example.org"), 0),
        m_adminId));
    ASSERT_TRUE(DatabaseManager::insertUserRights(m_adminId, allRights()));
    ASSERT_TRUE(DatabaseManager::insertDefaultSettings(m_adminId, 0));
    addAccount(kLink, QStringLiteral("pw2"), allRights());
    // A camera the user named keeps that name over the recorder's: the rows of the
    // others hold the names the client made up, so that the recorder's names show; the
    // third was named as its recorder names it.
    const auto unnamed = [](int i) { return QString::fromStdString(MakeDefaultChannelName(i)); };
    const QString rowNames[] = {unnamed(0), unnamed(1), kEntity, unnamed(3)};
    StoredRecorder stored;
    ASSERT_NO_FATAL_FAILURE(storeRecorder(kImage, sim.Port(), 4,
                                          [&](int i, ChannelRecord& record) {
                                              record.rightLive = record.rightPlayback = true;
                                              record.name = rowNames[i];
                                              // The recorder's own channels, so that the tiles take them.
                                              record.uuid = QString::fromStdString(boost::uuids::to_string(
                                                  MakeChannelId(MakeServerId(config.mac), i)));
                                          },
                                          stored));

    MainWindow& w = loggedIn(kBold, QStringLiteral("pw"));
    // A snapshot folder of the user's choosing, named in the tiles' tooltips.
    setting(QStringLiteral("cs_snapshot_path"), QStringLiteral("/tmp/") + kImage);
    Client* client = QuorelApplication::client();
    const std::string endpoint = stored.device.endpoint().toStdString();
    boost::shared_ptr<RsServerProxy> proxy;
    ASSERT_TRUE(waitFor([&] {
        proxy = client->GetServerProxy(endpoint, "test");
        return proxy && proxy->GetServerInfo().IsLoggedIn() && proxy->HasChannels();
    }));
    // The recorder's names have replaced the default ones.
    QList<ChannelInfo> channels;
    ASSERT_TRUE(waitFor([&] {
        std::map<boost::uuids::uuid, DeviceInfo> devices;
        std::map<boost::uuids::uuid, ChannelInfo> byId;
        proxy->GetDevicesAndChannels(devices, byId);
        channels.clear();
        for (const auto& entry : byId) {
            channels.append(entry.second);
        }
        std::sort(channels.begin(), channels.end(),
                  [](const ChannelInfo& a, const ChannelInfo& b) { return a.chan.index() < b.chan.index(); });
        return channels.size() == 4 && channels[0].chan.name() == recorderNames[0]
               && channels[3].chan.name() == kControlsKept.toStdString();
    }));

    // Tabs named by the user.
    CentralPanel* views = w.centralPanel();
    addCamerasTab(views, kEntity);
    addCamerasTab(views, kImage);
    // The tiles of the current tab and the timeline's rows show the channels.
    CamerasView* tab = views->currentCamerasView();
    ASSERT_NE(nullptr, tab);
    for (int i = 0; i < 4 && i < tab->camerasCount(); ++i) {
        EXPECT_TRUE(tab->assignCamera(tab->cameraAt(i), channels[i], 0, false, true, QStringLiteral("test")));
    }
    w.timeLinePanel()->setChannels(channels, QStringLiteral("test"));
    // A tile's menu lists the recorder's channels once their states have come.
    ASSERT_TRUE(waitFor([&] {
        ChannelInfo c;
        return proxy->GetChannel(channels[2].GetFullId(), c) && (c.chan.live_stream() || c.chan.playback_stream());
    }));
    Sweep sweep;
    {
        ModalRunner::ScopedMenuHook hook([&](QMenu& menu, const QPoint& position) -> QAction* {
            menu.popup(position);
            QCoreApplication::processEvents();
            sweep.run();
            menu.hide();
            return nullptr;
        });
        tab->cameraAt(1)->showContextMenu(QPoint(10, 10));
    }

    // The event list with the recorder's alarms, filtered by the recorder.
    QTest::mouseClick(w.menuPanel()->findChild<QPushButton*>(QStringLiteral("eventButton")), Qt::LeftButton);
    EventTable* events = w.eventPanel()->findChild<EventTable*>(QStringLiteral("eventTable"));
    ASSERT_NE(nullptr, events);
    sim.RaiseAlarm(RSNetAlarmMotion, 0xF, true);
    ASSERT_TRUE(waitFor([&] { return events->model() && events->model()->rowCount() >= 4; }));
    w.eventPanel()->showNextServer();

    // The device dialogs: the connections list, the recorder's form, a search's find.
    DeviceConnectionsDialog connections(&w, ServerInfo(), m_controller);
    connections.show();
    DeviceConnectionsEditDialog form(&w, true, proxy->GetServerInfo());
    form.show();
    DeviceSearchDialog search(ServerInfoList(), &w);
    ServerConnectionInfoEx found = proxy->GetServerInfo().connection;
    found.address = "127.0.0.2";
    found.name = kLink.toStdString();
    search.model()->addDevice(found);
    // User management with the logged-in user chosen: the list, the title, the
    // address, the recorder's channel rows.
    UserSetupDialog users(m_controller, &w);
    users.show();
    auto* list = users.findChild<QListWidget*>(QStringLiteral("usersList"));
    ASSERT_NE(nullptr, list);
    const QList<QListWidgetItem*> named = list->findItems(kBold, Qt::MatchExactly);
    ASSERT_EQ(1, named.size());
    list->setCurrentItem(named.first());
    // A question that quotes a name.
    MessageDialog question(&w, kLink, QStringLiteral("Do you really want to delete '%1' preset?").arg(kImage),
                           MessageDialog::KIND_DELETE);
    question.show();
    // Everything shown: the tiles, the timeline's rows (after the records' query), the
    // event list's filter.
    auto* tileName = tab->cameraAt(0)->findChild<QLabel*>(QStringLiteral("cameraNameLabel"));
    auto* rowName = w.timeLinePanel()->control()->findChild<QLabel*>(QStringLiteral("camera1Name"));
    auto* filter = w.eventPanel()->findChild<QLabel*>(QStringLiteral("serverFilterLabel"));
    ASSERT_TRUE(tileName && rowName && filter);
    EXPECT_TRUE(waitFor([&] {
        return tileName->text() == kRecorderImage && rowName->text() == kRecorderImage && filter->text() == kImage;
    })) << tileName->text().toStdString() << " / " << rowName->text().toStdString() << " / "
        << filter->text().toStdString();

    sweep.run();
    sweep.faults.removeDuplicates();
    for (const QString& fault : sweep.faults) {
        ADD_FAILURE() << fault.toStdString();
    }

    // The sweep reached every part that shows these names.
    const struct {
        const QString& text;
        const char* part;
    } places[] = {
        {kRecorderImage, "cameraNameLabel"},            // a tile's channel name
        {kImage, "serverNameLabel"},                    // a tile's recorder name
        {kImage, "snapshotButton tooltip"},             // a tile's snapshot folder
        {kRecorderImage, "camera1Name"},                // the timeline's first row
        {kEntity, "camera3Name"},                       // the timeline's third row
        {kImage, "ExplorerPanel"},                      // the explorer's recorder item
        {kBold, "ExplorerPanel"},                       // an explorer channel item
        {kImage, "TabPanel"},                           // a tab
        {kEntity, "TabPanel"},                          // a tab with '&'
        {kBold, "eventButton"},                         // the logged-in user
        {kRecorderImage, "EventTable"},                 // an event row
        {kImage, "serverFilterLabel"},                  // the event list's recorder filter
        {kRecorderImage, "eventShotList item"},         // an event's entry in the picture list
        {kImage, "DeviceConnectionsDialog"},            // the connections list
        {kImage, "DeviceConnectionsEditDialog"},        // the recorder's form
        {kImage, "subMenu action"},                     // the event list's recorder menu
        {kEntity, "folderMenu action"},                 // the tab bar's list of tabs
        {kEntity, "servermenu action"},                 // a tile's menu of channels
        {kBold, "eventButton tooltip"},                 // the logged-in user
        {kLink, "DeviceSearchDialog"},                  // a found recorder
        {kLink, "UserSetupDialog"},                     // the user list
        {kImage, "emailLabel"},                         // the user's e-mail
        {kRecorderImage, "UserSetupDialog"},            // a channel in the rights tree, named by its recorder
        {kImage, "messageLabel"},                       // a question quoting a name
        {kLink, "MessageDialog"},                       // its title
    };
    for (const auto& p : places) {
        EXPECT_TRUE(sweep.seenIn(p.text, QLatin1String(p.part))) << p.text.toStdString() << " in " << p.part;
    }
    size_t count = 0;
    for (const auto& entry : sweep.seen) {
        count += entry.second.size();
    }
    std::cout << "Outside texts seen in " << count << " places, " << sweep.faults.size() << " faults" << std::endl;

    // The strong form for the names that made the GUI thread read files: a tile's and
    // a timeline row's label shows the characters themselves.
    EXPECT_EQ(Qt::PlainText, tileName->textFormat());
    EXPECT_EQ(kRecorderImage, tileName->text());
    EXPECT_EQ(Qt::PlainText, rowName->textFormat());
    EXPECT_EQ(kRecorderImage, rowName->text());
    // The user's name in the dialog's title.
    auto* title = users.findChild<QLabel*>(QStringLiteral("titleLabel"));
    ASSERT_NE(nullptr, title);
    EXPECT_TRUE(title->text().contains(kBold)) << title->text().toStdString();
    EXPECT_EQ(Qt::PlainText, title->textFormat());

    question.close();
    users.close();
    form.close();
    connections.close();
    sim.RaiseAlarm(RSNetAlarmMotion, 0xF, false);
    m_controller->logout();
    sim.Stop();
}
