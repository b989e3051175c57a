// The compact picker and the log dialog over the explorer tree of the real client and
// simulated recorders: what the picker reports while stepping, selecting and clicking,
// its folding, the emptiness reports, and the log filter's list of the client's servers.

#include "ExplorerSortingProxy.h"
#include "ExplorerTestSupport.h"
#include "LogDialog.h"
#include "LogFilterModel.h"
#include "OrientationButton.h"
#include "SimpleExplorerPanel.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTextEdit>
#include <QTreeView>

#include <boost/uuid/random_generator.hpp>

using namespace devtest;
using namespace explorertest;
using namespace ExplorerItem;

namespace {

// What a picker reported, in order: "server <name> <first> <last>" or "camera <name>".
struct Reports {
    // Both connections capture `this`, so a Reports object must stay at its address while the
    // panel can report. The flags print as digits: the first of several servers gives "server
    // Alpha 1 0".
    explicit Reports(SimpleExplorerPanel& panel)
    {
        QObject::connect(&panel, &SimpleExplorerPanel::serverChanged, [this](ServerInfo info, bool first, bool last) {
            lines << QStringLiteral("server %1 %2 %3")
                         .arg(QString::fromStdString(info.GetName()))
                         .arg(first)
                         .arg(last);
        });
        QObject::connect(&panel, &SimpleExplorerPanel::cameraChanged, [this](ChannelInfo ch) {
            lines << QStringLiteral("camera ") + QString::fromStdString(ch.chan.name());
        });
    }
    // Hands over the lines and leaves the list empty, so each check sees just what was reported
    // since the previous take.
    QStringList take()
    {
        QStringList out;
        out.swap(lines);
        return out;
    }
    QStringList lines;
};

// Adds a known set of recorders to the model suite. Each test builds its own panel or dialog, so
// the current row and the remembered server never carry over from one test to another.
class SimpleExplorerPanelTest : public ExplorerModelSuite
{
protected:
    // Two logged-in recorders of two channels each ("Alpha" sorts first) and one that
    // refuses the login.
    void addRecorders()
    {
        recsim::RecorderSimulator& a = startRecorder(recorder(2));
        recsim::RecorderSimulator& b = startRecorder(recorder(2));
        recsim::RecorderSimulator& bad = startRecorder(recorder(1));
        // Beta is added before Alpha on purpose: Alpha standing first in the shown tree then comes
        // from the sorting and not from the order of adding.
        client().AddServer(infoOf(b, "Beta"));
        client().AddServer(infoOf(a, "Alpha"));
        client().AddServer(infoOf(bad, "Refused", "wrong-pass"));
        // The tests read rows and login states at once, so this waits until both good recorders
        // have their channels and are logged in, and until the refused one is connected with its
        // login attempt over.
        ASSERT_TRUE(waitFor([&] {
            QStandardItem* alpha = itemNamed(*model, QStringLiteral("Alpha"));
            QStandardItem* beta = itemNamed(*model, QStringLiteral("Beta"));
            QStandardItem* refused = itemNamed(*model, QStringLiteral("Refused"));
            return alpha && beta && refused && alpha->rowCount() == 2 && beta->rowCount() == 2 &&
                   alpha->data(ROLE_DATA).value<ServerInfo>().IsLoggedIn() &&
                   beta->data(ROLE_DATA).value<ServerInfo>().IsLoggedIn() &&
                   refused->data(ROLE_DATA).value<ServerInfo>().IsConnected() &&
                   !refused->data(ROLE_DATA).value<ServerInfo>().IsLoggingIn();
        }));
    }

    // Reads through the index's own data, so rows of a proxy work as well as rows of the source
    // model.
    static ServerInfo serverOf(const QModelIndex& index) { return index.data(ROLE_DATA).value<ServerInfo>(); }
};

// Drives one panel through stepping, clicking, selecting a server and selecting a camera. The
// parts depend on their order: each starts from the row the one before it left current, and each
// takes its reports so that none spill into the next check.
TEST_F(SimpleExplorerPanelTest, StepsSelectsAndReportsOverTheExplorerTree)
{
    addRecorders();
    model->addBookmarkItem(QUuid::createUuid(), QStringLiteral("Mark"));
    SimpleExplorerPanel panel;
    panel.setModel(model.get(), new ExplorerSortingProxy(nullptr));
    panel.resize(360, 400);
    panel.show();
    // This is the model the view shows, so row numbers below are sorted positions and not rows of
    // the explorer model.
    QAbstractItemModel* shown = panel.treeView()->model();
    // Logged-in servers by name, the refused one, then the section item and the bookmark.
    ASSERT_EQ(5, shown->rowCount());
    ASSERT_EQ(QStringLiteral("Alpha"), shown->index(0, 0).data().toString());
    ASSERT_EQ(QStringLiteral("Refused"), shown->index(2, 0).data().toString());
    EXPECT_EQ(QStringLiteral("Alpha"), QString::fromStdString(panel.firstServer().GetName()));
    EXPECT_TRUE(panel.currentServer().GetEndpoint().empty()) << "nothing reported yet";

    // Connected after the model is set and the panel shown, so that only the reports of the steps
    // below are collected.
    Reports reports(panel);
    // The digits are the first and last flags. Refused is expected as last although the section
    // item and the bookmark stand below it, because only server rows count.
    const QString alpha = QStringLiteral("server Alpha 1 0");
    const QString beta = QStringLiteral("server Beta 0 0");
    const QString refused = QStringLiteral("server Refused 0 1");
    struct Step {
        const char* what;
        void (SimpleExplorerPanel::*step)();
        QStringList expected;
    };
    // The current row goes from none to 0, 1, 2, stays at 2, then goes to 1, 0 and stays at 0. An
    // empty list means that the step must not report at all, not even the same server again.
    const Step steps[] = {
        {"back with nothing reported takes the first row", &SimpleExplorerPanel::selectPrevServer, {alpha}},
        {"next", &SimpleExplorerPanel::selectNextServer, {beta}},
        {"next: the last server, a section item below", &SimpleExplorerPanel::selectNextServer, {refused}},
        {"past the last server nothing", &SimpleExplorerPanel::selectNextServer, {}},
        {"back", &SimpleExplorerPanel::selectPrevServer, {beta}},
        {"back", &SimpleExplorerPanel::selectPrevServer, {alpha}},
        {"before the first nothing", &SimpleExplorerPanel::selectPrevServer, {}},
    };
    for (const Step& s : steps) {
        (panel.*s.step)();
        EXPECT_EQ(s.expected, reports.take()) << s.what;
    }
    EXPECT_EQ(QStringLiteral("Alpha"), QString::fromStdString(panel.currentServer().GetName()));

    // A click on a channel of the same server reports the server again, then the camera.
    const QModelIndex alphaRow = shown->index(0, 0);
    // Row 1 under Alpha is its second channel.
    const QModelIndex channel1 = shown->index(1, 0, alphaRow);
    const QString channel1Name = channel1.data().toString();
    // Scrolling also expands the parent row. Under a collapsed parent the channel has no visible
    // rectangle, and the click would miss it.
    panel.treeView()->scrollTo(channel1);
    QTest::mouseClick(panel.treeView()->viewport(), Qt::LeftButton, {},
                      panel.treeView()->visualRect(channel1).center());
    EXPECT_EQ(QStringList({alpha, QStringLiteral("camera ") + channel1.data(ROLE_DATA).value<ChannelInfo>().chan.name().c_str()}),
              reports.take());
    (void)channel1Name;

    // By value: silently, then a server that is offline falls back to the remembered row.
    const ServerInfo betaInfo = serverOf(shown->index(1, 0));
    // The true argument only silences the signals: the current row and the panel's current server
    // still move to Beta.
    panel.selectServer(betaInfo, true);
    EXPECT_TRUE(reports.take().isEmpty());
    EXPECT_EQ(shown->index(1, 0), panel.treeView()->currentIndex());
    EXPECT_EQ(betaInfo.GetEndpoint(), panel.currentServer().GetEndpoint());
    // Only this copy is changed; Alpha's row in the tree remains logged in. The selection is
    // therefore turned down because of the states in the value passed, and Beta, selected just
    // before, stays current. Reports are allowed here, yet none may come, as nothing changed.
    ServerInfo offline = serverOf(shown->index(0, 0));
    offline.stateConnection = CONNECTION_STATE_DISCONNECTED;
    offline.stateAuthentication = AUTHENTICATION_STATE_NONE;
    panel.selectServer(offline, false);
    EXPECT_EQ(shown->index(1, 0), panel.treeView()->currentIndex()) << "the remembered row stays";
    EXPECT_TRUE(reports.take().isEmpty());

    // A camera by value, silently; one not in the tree takes the first channel.
    const QModelIndex betaChannel = shown->index(1, 0, shown->index(1, 0));
    panel.selectCamera(betaChannel.data(ROLE_DATA).value<ChannelInfo>(), true);
    EXPECT_TRUE(reports.take().isEmpty());
    EXPECT_EQ(betaChannel, panel.treeView()->currentIndex());
    // Keeps Beta's endpoint and changes the id alone, which is enough to fail the match. The
    // fallback is the first channel of the whole tree, under Alpha, and not the first one under
    // Beta, so the server is reported as well as the camera.
    ChannelInfo stranger = betaChannel.data(ROLE_DATA).value<ChannelInfo>();
    stranger.id = boost::uuids::random_generator()();
    panel.selectCamera(stranger, false);
    const QModelIndex firstChannel = shown->index(0, 0, alphaRow);
    EXPECT_EQ(firstChannel, panel.treeView()->currentIndex());
    EXPECT_EQ(QStringList({alpha, QStringLiteral("camera ") + firstChannel.data(ROLE_DATA).value<ChannelInfo>().chan.name().c_str()}),
              reports.take());
    // A camera without an endpoint is no match either.
    ChannelInfo blank = betaChannel.data(ROLE_DATA).value<ChannelInfo>();
    blank.endpoint.clear();
    panel.selectCamera(blank, true);
    EXPECT_EQ(firstChannel, panel.treeView()->currentIndex());
}

// Runs the same calls over a tree with no rows and over one whose single row is no server. Neither
// may report or select anything, but only the first counts as empty.
TEST_F(SimpleExplorerPanelTest, WithoutServerRowsStepsNowhereAndReportsTheEmptyTree)
{
    struct Case {
        const char* what;
        bool bookmarkFirst;
    };
    for (const Case& c : {Case{"an empty tree", false}, Case{"a tree of bookmarks only", true}}) {
        QStandardItemModel tree;
        if (c.bookmarkFirst) {
            auto* mark = new QStandardItem(QStringLiteral("Mark"));
            // The kind is what marks this row as a bookmark; the item carries no server value.
            mark->setData(int(Bookmark), ROLE_KIND);
            tree.appendRow(mark);
        }
        SimpleExplorerPanel panel;
        // Attached before the model is set, so that an early report of emptiness would be counted
        // as well.
        QSignalSpy empty(&panel, &SimpleExplorerPanel::explorerEmpty);
        panel.setModel(&tree, new ExplorerSortingProxy(nullptr));
        Reports reports(panel);
        panel.selectNextServer();
        panel.selectPrevServer();
        panel.selectServer(ServerInfo(), false);
        EXPECT_TRUE(reports.take().isEmpty()) << c.what;
        EXPECT_FALSE(panel.treeView()->currentIndex().isValid()) << c.what;
        if (c.bookmarkFirst) {
            // Long enough for two of the half-second reports, at about 500 and 1000 ms, so a wrong
            // one would show in the count.
            spin(1200);
            EXPECT_EQ(0, empty.count()) << c.what;
        } else {
            // Twice a second, for as long as the tree stays empty.
            EXPECT_TRUE(waitFor([&] { return empty.count() >= 3; }, 5000)) << c.what;
        }
    }
}

// Folds by each of the two buttons and unfolds by the turned label, checking the whole state after
// each of the first three clicks and once more after the size button, so that no way of folding
// leaves a widget behind.
TEST_F(SimpleExplorerPanelTest, FoldsToItsTurnedLabelAndBack)
{
    SimpleExplorerPanel panel;
    panel.resize(363, 273);
    // Needed for the visibility checks: a child widget is not visible until its window is shown.
    panel.show();
    // The parts are looked up by object name, so renaming one in the panel makes its pointer null
    // and stops the test at the assertion below.
    auto* sizeButton = panel.findChild<OrientationButton*>(QStringLiteral("sizeButton"));
    auto* sideLabel = panel.findChild<OrientationButton*>(QStringLiteral("sideLabelButton"));
    auto* closeButton = panel.findChild<QPushButton*>(QStringLiteral("closeButton"));
    auto* workFrame = panel.findChild<QFrame*>(QStringLiteral("workFrame"));
    auto* sizeFrame = panel.findChild<QFrame*>(QStringLiteral("sizeFrame"));
    ASSERT_TRUE(sizeButton && sideLabel && closeButton && workFrame && sizeFrame);
    EXPECT_EQ(Qt::Vertical, sideLabel->orientation());
    EXPECT_TRUE(sideLabel->mirrored());
    EXPECT_EQ(QStringLiteral("SELECT CAMERA OR SERVER"), sideLabel->text());

    // One flag stands for the three check states and the size button's visibility; the strings are
    // the values expected in the "class" property of the two frames and the label.
    struct State {
        bool expanded;
        const char* sizeClass;
        const char* labelClass;
        const char* workClass;
    };
    const State expanded{true, "Min", "Hide", "Show"};
    const State folded{false, "Full", "Show", "Hide"};
    // A click toggles the clicked button by itself, so the checks on the other two buttons are
    // what prove that the panel keeps all three in step.
    auto expect = [&](const State& s, const char* what) {
        EXPECT_EQ(s.expanded, sizeButton->isChecked()) << what;
        EXPECT_EQ(s.expanded, closeButton->isChecked()) << what;
        EXPECT_EQ(s.expanded, sideLabel->isChecked()) << what;
        EXPECT_EQ(s.expanded, sizeButton->isVisible()) << what;
        EXPECT_EQ(QLatin1String(s.sizeClass), sizeFrame->property("class").toString()) << what;
        EXPECT_EQ(QLatin1String(s.labelClass), sideLabel->property("class").toString()) << what;
        EXPECT_EQ(QLatin1String(s.workClass), workFrame->property("class").toString()) << what;
    };
    expect(expanded, "at the start");
    closeButton->click();
    expect(folded, "the close button folds");
    sideLabel->click();
    expect(expanded, "the turned label unfolds");
    sizeButton->click();
    expect(folded, "the size button folds");
    sideLabel->click();
    // One call has to change both texts: the turned label's, seen when folded, and the title's.
    panel.setTitle(QStringLiteral("PICK"));
    EXPECT_EQ(QStringLiteral("PICK"), sideLabel->text());
    EXPECT_EQ(QStringLiteral("PICK"), panel.findChild<QLabel*>(QStringLiteral("title"))->text());
}

// Each thing the filter must leave out is first shown to be present in the explorer model: a
// foreign server, a bookmark, channels and check boxes. Their absence from the list is then the
// filter's doing.
TEST_F(SimpleExplorerPanelTest, LogFilterListsTheClientsServersOnlyWithoutCheckBoxes)
{
    addRecorders();
    model->addBookmarkItem(QUuid::createUuid(), QStringLiteral("Mark"));
    // An item of a server the client does not hold.
    model->updateServerItem(server("Ghost", 1, CONNECTION_STATE_CONNECTED, AUTHENTICATION_STATE_LOGGEDIN));
    ASSERT_NE(itemNamed(*model, QStringLiteral("Ghost")), nullptr);
    model->setChannelsCheckable(true);
    // Makes sure that the source really offers a check state, or the check for none in the filter
    // would prove nothing.
    ASSERT_TRUE(itemNamed(*model, QStringLiteral("Alpha"))->child(0)->data(Qt::CheckStateRole).isValid());

    LogDialog dialog;
    auto* filter = new LogFilterModel(nullptr);
    dialog.explorer()->setModel(model.get(), filter);
    dialog.show();
    QStringList listed;
    for (int row = 0; row < filter->rowCount(); ++row) {
        const QModelIndex index = filter->index(row, 0);
        listed << index.data().toString();
        EXPECT_EQ(0, filter->rowCount(index)) << "no channels under " << index.data().toString().toStdString();
        EXPECT_FALSE(index.data(Qt::CheckStateRole).isValid());
    }
    EXPECT_EQ(QStringList({QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Refused")}), listed);
    // An invalid index must give an empty value.
    EXPECT_FALSE(filter->data(QModelIndex(), Qt::DisplayRole).isValid());

    // Picking a server leaves the log empty: there is no log to read.
    QSignalSpy picked(dialog.explorer(), &SimpleExplorerPanel::serverChanged);
    // With nothing picked yet, the first step takes the top row, Alpha, and reports once.
    dialog.explorer()->selectNextServer();
    ASSERT_EQ(1, picked.count());
    EXPECT_TRUE(dialog.logText()->toPlainText().isEmpty());
    // Exporting with an empty log must leave the dialog open.
    dialog.findChild<QPushButton*>(QStringLiteral("exportButton"))->click();
    EXPECT_TRUE(dialog.isVisible());
    grabPicture(dialog, QStringLiteral("log-dialog"));

    // A server the client lets go leaves the list when the picker is shown again.
    const std::string beta = serverOf(filter->index(1, 0)).GetEndpoint();
    client().RemoveServer(beta, true);
    // The list is looked at only once the client no longer holds the server.
    ASSERT_TRUE(waitFor([&] { return !holds(beta); }));
    // Being shown is what brings the list up to date, so the dialog's picker is hidden first to
    // make the next call a real showing. Alpha and Refused remain.
    dialog.explorer()->hide();
    dialog.explorer()->show();
    EXPECT_EQ(2, filter->rowCount());
}

// Builds a new dialog for each button, since a click closes it. The button labelled "Close" is
// okButton and accepts, while closeButton rejects.
TEST_F(SimpleExplorerPanelTest, LogDialogFormAndButtons)
{
    struct Case {
        const char* button;
        int result;
    };
    for (const Case& c : {Case{"okButton", QDialog::Accepted}, Case{"closeButton", QDialog::Rejected}}) {
        LogDialog dialog;
        EXPECT_EQ(QStringLiteral("LogDialog"), dialog.objectName());
        EXPECT_EQ(QStringLiteral("QuorelDirurodo Server Log for Client"),
                  dialog.findChild<QLabel*>(QStringLiteral("titleLabel"))->text());
        EXPECT_EQ(QStringLiteral("logtext"), dialog.logText()->objectName());
        EXPECT_TRUE(dialog.logText()->isReadOnly());
        EXPECT_EQ(QStringLiteral("SELECT SERVER"), dialog.explorer()->findChild<QLabel*>(QStringLiteral("title"))->text());
        EXPECT_EQ(QStringLiteral("explorer"), dialog.explorer()->objectName());
        auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("okButton"));
        EXPECT_EQ(QStringLiteral("Close"), ok->text());
        EXPECT_TRUE(ok->isDefault());
        EXPECT_EQ(QStringLiteral("Export"), dialog.findChild<QPushButton*>(QStringLiteral("exportButton"))->text());
        // No model: the client knows no recorder, the list stays empty and says so.
        dialog.explorer()->setModel(model.get(), new LogFilterModel(nullptr));
        // Two reports are awaited and not one, which shows that the emptiness is repeated while
        // the list stays empty.
        QSignalSpy empty(dialog.explorer(), &SimpleExplorerPanel::explorerEmpty);
        dialog.show();
        EXPECT_TRUE(waitFor([&] { return empty.count() >= 2; }, 5000));
        dialog.findChild<QPushButton*>(QLatin1String(c.button))->click();
        EXPECT_EQ(c.result, dialog.result()) << c.button;
        EXPECT_FALSE(dialog.isVisible()) << c.button;
    }
}

}  // namespace

namespace {

// A plain test without the device suite: no client or recorder is started, so it sets up the skin
// itself before building dialogs.
TEST(SimpleExplorerPanelLanguage, TextsComeInTheLanguageOfTheirConstruction)
{
    useProgramSkin();
    struct Case {
        int language;
        const char* picker;
        const char* log;
    };
    // The expected texts are German for 1, Russian for 2 and Ukrainian for 3.
    const Case cases[] = {
        {1, "SERVER WÄHLEN", "QuorelDirurodo-Serverprotokoll für den Client"},
        {2, "ВЫБЕРИТЕ СЕРВЕР", "Журнал сервера QuorelDirurodo для клиента"},
        {3, "ОБЕРІТЬ СЕРВЕР", "Журнал сервера QuorelDirurodo для клієнта"},
    };
    for (const Case& c : cases) {
        // Must come before the dialog, whose texts are chosen while it is built; being declared
        // first, it also outlives the dialog.
        ScopedLanguage language(c.language);
        LogDialog dialog;
        // The literals hold letters outside Latin-1, so they are read as UTF-8 here, unlike the
        // plain names in the tests above.
        EXPECT_EQ(QString::fromUtf8(c.picker), dialog.explorer()->findChild<QLabel*>(QStringLiteral("title"))->text());
        EXPECT_EQ(QString::fromUtf8(c.log), dialog.findChild<QLabel*>(QStringLiteral("titleLabel"))->text());
    }
}

}  // namespace
