#pragma once
// Seeded random walks over what an operator does in the real main window, and the
// rules that must hold after every step. A walk is a list of plain-text steps
// ("layout 2", "drop 1 3"), so that a failing walk prints as a list that a fixed
// test can replay as it stands. Each rule is a named checker; a walk runs with a
// chosen set of them.
//
// The world of a walk: the test database, the admin logged in, one simulated
// recorder of four channels (the last a fisheye camera) stored for the admin with
// every right, the PTZ panel setting on; a second user stores the same recorder as
// a device of its own, with its own tabs, every right but PTZ and its settings as
// they come. The recorder sends the pictures of a download slowly, so that an
// export runs on while further steps go on. Beside it the admin stores a second,
// larger recorder of nine channels (more than the timeline's lines and a 2x2 tab),
// which can answer everything late (its login first), come back with fewer
// channels, move to another port, or be given tabs as the set-up tool writes them.
// A second workstation, with a key file of its own, saves the second user's
// recorder, and runs the built client program as that user beside the window, on the
// same database, and can delete a recorder while the window holds it; and the database
// connection can be cut under the client. The rules read the database through a
// connection of their own, so that a cut leaves the client to find its way back alone.
// The export folder can be made to write slowly, as a USB stick or a share does.

#include "CalendarClick.h"
#include "CalendarPanel.h"
#include "CalendarWidgetEx.h"
#include "CameraIndicatorPanel.h"
#include "CameraLayoutPanel.h"
#include "CameraPanel.h"
#include "CamerasView.h"
#include "Client.h"
#include "DeviceConnectionsDialog.h"
#include "DeviceConnectionsEditDialog.h"
#include "DeviceConnectionsModel.h"
#include "ExplorerItem.h"
#include "ExplorerModel.h"
#include "ExplorerPanel.h"
#include "ExplorerSortingProxy.h"
#include "ExportView.h"
#include "PacedWriteGate.h"
#include "FisheyePanel.h"
#include "LeftPanel.h"
#include "MenuPanel.h"
#include "MessageDialog.h"
#include "MimeHelper.h"
#include "PlaybackTileCheck.h"
#include "PtzPanel.h"
#include "QuorelApplication.h"
#include "RecorderSimulator.h"
#include "RsClient.h"
#include "RsClientPlaybackService.h"
#include "RsClientStreamSource.h"
#include "RsNetPlaybackStreamSource.h"
#include "RsPlaybackManager.h"
#include "RsVideoOutputSink.h"
#include "RsPlayHooks.h"
#include "RsServerProxy.h"
#include "TabPanel.h"
#include "TimeLinePanel.h"
#include "TimelineControl.h"
#include "TimelineDataItem.h"
#include "TimelineScene.h"
#include "TimelineTypes.h"
#include "TimelineView.h"
#include "WindowTestSupport.h"
#include "ScreenTruthChecks.h"
#include "TileLabelChecks.h"
#include "WindowTruthChecks.h"
#include "TimelineControlForm.h"

#include "ClientProgramSupport.h"
#include "ConfigFile.h"
#include "SecretCipher.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTimeEdit>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QGraphicsRectItem>
#include <QLabel>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTreeView>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <vector>

#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>


namespace walk {

using Steps = QStringList;

// What a checker found: empty while the rule holds.
using Finding = QString;

struct Failure
{
    int step = -1;      // index of the step after which the rule broke
    QString checker;
    Finding finding;
    bool failed() const { return step >= 0; }
};

class OperatorWalkFixture : public WindowTest
{
public:
    // Every rule by name, in the order they are checked.
    static QStringList allCheckers()
    {
        return {QStringLiteral("store"), QStringLiteral("kept"), QStringLiteral("orphans"),
                QStringLiteral("stream"), QStringLiteral("panels"), QStringLiteral("controls"),
                QStringLiteral("time"), QStringLiteral("signs"), QStringLiteral("lines"),
                QStringLiteral("replay"), QStringLiteral("logins"), QStringLiteral("ghosts"),
                QStringLiteral("labels"), QStringLiteral("exports"), QStringLiteral("painted-bars"),
                QStringLiteral("replay-icon"), QStringLiteral("tile-times"), QStringLiteral("export-form"),
                QStringLiteral("calendar-days"), QStringLiteral("login-cursor"), QStringLiteral("pause"),
                QStringLiteral("ruler")};
    }

protected:
    static constexpr int kChannels = 4;
    static constexpr int kFisheyeChannel = 3;
    // How late a recorder made slow answers its login and its queries, as over a far link.
    static constexpr uint32_t kSlowAnswerMs = 1000;
    // One picture of a download per this many ms: an export of ten minutes' records
    // runs for about a minute.
    static constexpr uint32_t kDownloadTrickleMs = 100;
    // The longest quick replay offered (60 s) and room for a recorder that answers late
    // on a loaded machine: no replay runs longer.
    static constexpr qint64 kLongestReplayMs = 180000;
    // The larger recorder's channels, and how many it reports when it comes back with
    // fewer.
    static constexpr int kBigChannels = 9;
    static constexpr int kBigFewer = 5;
    // A slow far link: what the recorder sends crosses it at this rate.
    static constexpr uint32_t kSlowLinkBytesPerSecond = 400000;

    void TearDown() override
    {
        endWorld();
        WindowTest::TearDown();
    }

    // ---- The world

    void endWorld()
    {
        // Downloads still writing finish at the disk's pace.
        endSlowFolder();
        stopSecondProgram();
        if (m_controller && m_controller->userSession()->isLogged()) {
            m_controller->logout();
        }
        if (m_controller) {
            m_controller->setMainWindow(nullptr);
        }
        m_window.reset();
        m_controller.reset();
        QCoreApplication::processEvents();
        m_sim.reset();
        m_big.reset();
        closeInspection();
        if (!m_ownKeyFile.isEmpty()) {
            SecretCipher::setKeyFile(m_ownKeyFile);
        }
        // A walk that chose another language leaves the next one in English.
        UiController::loadTranslation(0);
    }

    // A fresh database, recorder and window with the admin logged in; false (with the
    // reason said) when the recorder's channels do not come.
    bool beginWorld()
    {
        endWorld();
        // A walk that cut the database leaves the next one a connection that works.
        DatabaseManager::open(TestDatabase::settings());
        TestDatabase::reset();
        m_adminId = addAccount(QStringLiteral("admin"), QStringLiteral("adm"), allRights());
        UserRightsRecord noPtz = allRights();
        noPtz.ptz = false;
        m_seats[0] = Seat{QStringLiteral("admin"), QStringLiteral("adm"), m_adminId, QStringLiteral("Sim"), true};
        m_seats[1] = Seat{QStringLiteral("second"), QStringLiteral("snd"),
                          addAccount(QStringLiteral("second"), QStringLiteral("snd"), noPtz), QStringLiteral("Sim 2"),
                          true};
        m_user = 0;
        m_stored = StoredRecorder();
        m_channels.assign(kChannels, ChannelInfo());
        m_reportsHeld = false;
        m_slowAnswers = false;
        m_replayTile = nullptr;
        m_replayAge.invalidate();
        m_names = 0;
        m_bookmarkStep = BookmarkStep();
        m_kept.clear();
        m_release = Release();
        m_exportDir.reset(new QTemporaryDir);
        m_exportWatch = ExportWatch();
        m_formVisit = FormVisit();
        m_keyDir.reset(new QTemporaryDir);
        m_secondProgramPath.clear();
        m_ownKeyFile = SecretCipher::keyFile();
        m_rowKeys.clear();
        m_rowNames.clear();
        m_secondWorkstationName.clear();
        m_config = recsim::Config::Make(kChannels, kRecorderLogin, kRecorderPassword);
        m_config.channels[kFisheyeChannel].fisheye = true;
        m_sim.reset(new recsim::RecorderSimulator(m_config));
        if (!m_sim->Start()) {
            ADD_FAILURE() << "the simulated recorder does not start";
            return false;
        }
        m_config.port = m_sim->Port();
        applyFaults();
        storeRecorder(seat().recorderName, m_sim->Port(), 0, [](int, ChannelRecord&) {}, m_stored);
        if (m_stored.device.id < 0) {
            return false;
        }
        if (!beginBigRecorder()) {
            return false;
        }
        // The second user's own device of the same recorder, stored before the login: the
        // client's report of the login's connection copies the admin's row to every user
        // who lacks the recorder then, whenever that report comes.
        DeviceRecord device = m_stored.device;
        device.name = m_seats[1].recorderName;
        int deviceId = -1;
        if (!DatabaseManager::insertDeviceRecord(m_seats[1].id, device, deviceId)) {
            ADD_FAILURE() << "the second user's device is not stored";
            return false;
        }
        m_rowKeys[deviceId] = m_ownKeyFile;
        m_seats[1].deviceId = deviceId;
        loggedIn();
        setting(QStringLiteral("vs_show_ptz_panel"), true);
        setting(QStringLiteral("cs_export_path"), m_exportDir->path());
        startingPlaybackLimit();
        if (!storeKnownChannels(kChannels, m_stored, m_channels, 60000)) {
            return false;
        }
        if (!storeKnownChannels(kBigChannels, m_bigStored, m_bigChannels, 60000)) {
            return false;
        }
        m_rowKeys[m_stored.device.id] = m_ownKeyFile;
        m_rowKeys[m_bigStored.device.id] = m_ownKeyFile;
        // Its channels known by the ids the recorder gives them.
        return storeChannelsWithEveryRight(m_seats[1].deviceId, m_channels, kChannels, QStringLiteral("S"));
    }

    // The admin's larger recorder, started and stored (its channels once the client
    // knows them); another MAC, so its channels are its own.
    bool beginBigRecorder()
    {
        m_bigConfig = recsim::Config::Make(kBigChannels, kRecorderLogin, kRecorderPassword);
        m_bigConfig.mac = std::string(recsim::kVendorMacPrefix) + "-5A-00-02";
        m_bigConfig.name = "Quorel Simulated NVR 2";
        m_bigLate = false;
        m_bigFewer = false;
        m_bigRefuses = false;
        m_bigWire = false;
        m_bigSlowLink = false;
        m_bigInClient = true;
        m_bigStored = StoredRecorder();
        m_bigChannels.assign(kBigChannels, ChannelInfo());
        m_big.reset(new recsim::RecorderSimulator(m_bigConfig));
        if (!m_big->Start()) {
            ADD_FAILURE() << "the larger simulated recorder does not start";
            return false;
        }
        m_bigConfig.port = m_big->Port();
        applyBigFaults();
        storeRecorder(QStringLiteral("Big"), m_big->Port(), 0, [](int, ChannelRecord&) {}, m_bigStored);
        return m_bigStored.device.id >= 0;
    }

    // ---- The rules' own connection to the database

    static QString inspectionName() { return QStringLiteral("walk-inspection"); }

    static QSqlDatabase inspection()
    {
        if (!QSqlDatabase::contains(inspectionName())) {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), inspectionName());
            const DatabaseSettings s = TestDatabase::settings();
            db.setHostName(s.host);
            db.setPort(s.port);
            db.setDatabaseName(s.name);
            db.setUserName(s.user);
            db.setPassword(s.password);
        }
        QSqlDatabase db = QSqlDatabase::database(inspectionName(), false);
        if (!db.isOpen() && !db.open()) {
            ADD_FAILURE() << "the rules cannot reach the database: " << db.lastError().text().toStdString();
        }
        return db;
    }

    static void closeInspection()
    {
        if (QSqlDatabase::contains(inspectionName())) {
            {
                QSqlDatabase db = QSqlDatabase::database(inspectionName(), false);
                db.close();
            }
            QSqlDatabase::removeDatabase(inspectionName());
        }
    }

    // One value as the database holds it now, read beside the client.
    static QVariant inspect(const QString& sql)
    {
        QSqlQuery q(inspection());
        if (!q.exec(sql) || !q.next()) {
            return QVariant();
        }
        return q.value(0);
    }

    struct Seat
    {
        QString name;
        QString password;
        int id = -1;
        QString recorderName;
        bool inClient = true;  // the recorder is one of the user's devices
        bool settled = false;  // its settings were given at its first login
        int deviceId = -1;     // the row of its device of the small recorder, where known
    };
    Seat& seat() { return m_seats[m_user]; }

    std::string endpoint() const { return "tcp://127.0.0.1:" + std::to_string(m_config.port); }
    std::string bigEndpoint() const { return "tcp://127.0.0.1:" + std::to_string(m_bigConfig.port); }

    MainWindow& w() { return *m_window; }
    CentralPanel* views() { return m_window->centralPanel(); }
    CamerasView* current() { return views()->currentCamerasView(); }

    static CamerasView* camerasView(CentralPanel* views, int index)
    {
        return qobject_cast<CamerasView*>(views->widget(index));
    }

    bool recorderLoggedIn() const { return recorderLoggedIn(endpoint()); }

    static bool recorderLoggedIn(const std::string& recorder)
    {
        for (const ServerInfo& server : QuorelApplication::client()->GetServers()) {
            if (server.GetEndpoint() == recorder) {
                return server.IsLoggedIn();
            }
        }
        return false;
    }

    // The recorders running now, whose own records judge the playback tiles.
    playbacktiles::Recorders recorders() const { return {m_sim.get(), m_big.get()}; }

    // Logged in, and the account's rights told: its channels are judged from here on.
    bool recorderReady() const
    {
        return recorderLoggedIn() && !QuorelApplication::client()->IsUserRightsPending(endpoint());
    }

    bool recorderHeld() const { return recorderHeld(endpoint()); }

    static bool recorderHeld(const std::string& recorder)
    {
        for (const ServerInfo& server : QuorelApplication::client()->GetServers()) {
            if (server.GetEndpoint() == recorder) {
                return true;
            }
        }
        return false;
    }

    // ---- Steps

    // The entry of the tab menu on the tab at index, a name dialog answered with answer.
    bool chooseInTabMenu(int index, const QString& entry, const QString& answer = QString())
    {
        TabPanel* tabs = w().tabPanel();
        if (index < 0 || index >= tabs->tabBar()->count()) {
            return false;
        }
        bool found = false;
        ModalRunner::ScopedMenuHook menuHook([&](QMenu& menu, const QPoint&) -> QAction* {
            for (QAction* a : menu.actions()) {
                if (a->isVisible() && a->isEnabled() && a->text() == entry) {
                    found = true;
                    return a;
                }
            }
            return nullptr;
        });
        ModalRunner::ScopedDialogHook dialogHook([&](QDialog& d) {
            if (auto* edit = d.findChild<QLineEdit*>()) {
                edit->setText(answer);
            }
            d.accept();
            return static_cast<int>(QDialog::Accepted);
        });
        tabs->showTabContextMenu(tabs->tabBar()->tabRect(index).center());
        return found;
    }

    bool clickMenuButton(const char* name)
    {
        QPushButton* button = w().menuPanel()->button(name);
        if (!button || !button->isEnabled()) {
            return false;
        }
        button->click();
        return true;
    }

    int tabCount() { return w().tabPanel()->tabBar()->count(); }

    // The tab the operator's translated menu entry names, in the language of the moment.
    static QString tabEntry(const char* text) { return QCoreApplication::translate("TabPanel", text); }

    QString nextName(const char* prefix) { return QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(++m_names); }

    bool withConnectionsDialog(const std::function<int(QDialog&)>& answer)
    {
        ModalRunner::ScopedDialogHook hook(answer);
        w().showDeviceConnectionsDialog();
        return true;
    }

    static void selectEndpoint(QTableView* table, const std::string& endpoint)
    {
        table->clearSelection();
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            const QModelIndex index = table->model()->index(row, 0);
            if (index.data(DeviceConnectionsModel::SERVER_ROLE).value<ServerInfo>().GetEndpoint() == endpoint) {
                table->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
            }
        }
    }

    static void typeInto(QLineEdit* edit, const QString& value)
    {
        if (edit) {
            edit->clear();
            QTest::keyClicks(edit, value);
        }
    }

    // The recorder form filled and saved; its answer awaited as the form awaits it.
    int saveRecorderForm(QDialog& d, bool fillAddress)
    {
        auto* form = qobject_cast<DeviceConnectionsEditDialog*>(&d);
        if (!form) {
            return 0;
        }
        form->show();
        seat().recorderName = nextName("Rec");
        typeInto(form->findChild<QLineEdit*>(QStringLiteral("nameEdit")), seat().recorderName);
        if (fillAddress) {
            typeInto(form->findChild<QLineEdit*>(QStringLiteral("ipEdit")), QStringLiteral("127.0.0.1"));
            typeInto(form->findChild<QLineEdit*>(QStringLiteral("portEdit")), QString::number(m_config.port));
            typeInto(form->findChild<QLineEdit*>(QStringLiteral("loginEdit")), QLatin1String(kRecorderLogin));
        }
        typeInto(form->findChild<QLineEdit*>(QStringLiteral("passEdit")), QLatin1String(kRecorderPassword));
        auto* ok = form->findChild<QPushButton*>(QStringLiteral("okButton"));
        if (!ok) {
            return 0;
        }
        QTest::mouseClick(ok, Qt::LeftButton);
        waitFor([&] { return form->result() == QDialog::Accepted; }, 60000);
        form->hide();
        return form->result();
    }

    bool editRecorder() { return seat().inClient && editRecorderAt(endpoint()); }

    // The recorder at `recorder` edited in the form: a new name, its password again.
    bool editRecorderAt(const std::string& recorder)
    {
        withConnectionsDialog([&](QDialog& d) -> int {
            if (auto* dialog = qobject_cast<DeviceConnectionsDialog*>(&d)) {
                selectEndpoint(dialog->table(), recorder);
                if (auto* edit = dialog->findChild<QPushButton*>(QStringLiteral("editButton"))) {
                    edit->click();
                }
                return 0;
            }
            return saveRecorderForm(d, false);
        });
        // The form saves the row of the recorder it edits, and only that one.
        for (int row : deviceRows(seat().id, recorder)) {
            m_rowKeys[row] = SecretCipher::keyFile();
            m_rowNames.erase(row);
        }
        return true;
    }

    bool deleteRecorder()
    {
        if (!seat().inClient) {
            return false;
        }
        withConnectionsDialog([&](QDialog& d) -> int {
            if (auto* dialog = qobject_cast<DeviceConnectionsDialog*>(&d)) {
                selectEndpoint(dialog->table(), endpoint());
                if (auto* remove = dialog->findChild<QPushButton*>(QStringLiteral("deleteButton"))) {
                    remove->click();
                }
                return 0;
            }
            if (auto* box = qobject_cast<MessageDialog*>(&d)) {
                box->destruct();
                return box->dialogResult();
            }
            return 0;
        });
        // The client lets the recorder go at once and tells the tabs after: the step
        // is done once they no longer hold its cameras.
        waitFor([&] { return !recorderHeld() && !tabsHoldRecorder(); });
        // What the client holds, not what was asked: a deletion that did not take
        // leaves the recorder one of the user's devices.
        seat().inClient = recorderHeld();
        if (!seat().inClient) {
            // The rows go before the client lets the recorder go (or, deleted by other
            // means, after it): a step that reads the user's recorders next (a second
            // workstation's login) must not find it.
            waitFor([&] { return deviceRows(seat().id, endpoint()).isEmpty(); }, 30000);
        }
        settleOtherSeat();
        if (!seat().inClient) {
            // Deleted for every user: the other user's tabs lose its cameras as well.
            std::set<std::string> gone;
            for (const ChannelInfo& c : m_channels) {
                gone.insert(boost::uuids::to_string(c.id));
            }
            for (auto& tab : m_kept[1 - m_user]) {
                for (auto tile = tab.second.begin(); tile != tab.second.end();) {
                    tile = gone.count(tile->second) ? tab.second.erase(tile) : std::next(tile);
                }
            }
        }
        return true;
    }

    // A recorder deleted or added by one user is deleted or added for every user: the
    // other seat holds it as the database now says.
    void settleOtherSeat()
    {
        Seat& other = m_seats[1 - m_user];
        other.inClient = !deviceRows(other.id, endpoint()).isEmpty();
    }

    // Whether a tab of the logged-in user holds a camera of the recorder, in live.
    bool tabsHoldRecorder()
    {
        for (int i = 0; i < views()->count(); ++i) {
            CamerasView* view = camerasView(views(), i);
            if (!view) {
                continue;
            }
            for (const ViewCameraInfo& c : liveStateOf(view).cameras) {
                if (c.channel.endpoint == endpoint()) {
                    return true;
                }
            }
        }
        return false;
    }

    bool addRecorder()
    {
        if (seat().inClient) {
            return false;
        }
        withConnectionsDialog([&](QDialog& d) -> int {
            if (auto* dialog = qobject_cast<DeviceConnectionsDialog*>(&d)) {
                if (auto* add = dialog->findChild<QPushButton*>(QStringLiteral("addButton"))) {
                    add->click();
                }
                return 0;
            }
            return saveRecorderForm(d, true);
        });
        seat().inClient = recorderHeld();
        if (seat().inClient) {
            // The rows are stored at the client's report of the new session, which reaches
            // the window after the session is up: until then another workstation neither
            // lists the recorder nor can delete it, and the other user's rows are still to
            // come.
            waitFor([&] { return !deviceRows(seat().id, endpoint()).isEmpty()
                                 && !deviceRows(m_seats[1 - m_user].id, endpoint()).isEmpty(); }, 30000);
        }
        settleOtherSeat();
        if (seat().inClient && m_sim) {
            // The channels come back under the ids the recorder gives them.
            waitForKnownChannels(endpoint(), kChannels, m_channels, 30000);
        }
        return true;
    }

    bool killRecorder()
    {
        if (!m_sim) {
            return false;
        }
        m_sim.reset();
        return true;
    }

    bool restartRecorder()
    {
        if (m_sim) {
            return false;
        }
        m_sim.reset(new recsim::RecorderSimulator(m_config));
        if (!m_sim->Start()) {
            m_sim.reset();
            m_stepFault = QStringLiteral("the simulated recorder does not start again on port %1").arg(m_config.port);
            return true;
        }
        applyFaults();
        return true;
    }

    // What the recorder is told to show, kept by a recorder started again: slow to
    // report its channels (which cameras are fisheye cameras) after a login, or quick
    // again (what it held back comes then); slow to answer its login and queries, so
    // that its channels wait a while for its rights; slow to send a download.
    void applyFaults()
    {
        if (m_sim) {
            recsim::Faults faults = m_sim->GetFaults();
            faults.holdChannelReports = m_reportsHeld;
            faults.answerDelayMs = m_slowAnswers ? kSlowAnswerMs : 0;
            faults.downloadTrickleMs = kDownloadTrickleMs;
            m_sim->SetFaults(faults);
        }
    }

    // The recorder started again with its clock half a minute before its midnight.
    // The client's own clock stays where it is: the client reads this computer's time
    // in many places (the calendar's today, the timeline panel and view, the tiles'
    // stamps, the recorder's clock offset taken at login), not through one clock a
    // test could set, and moving only the timeline scene's clock would put the scene
    // out of step with the offset measured against the real one.
    bool nearMidnight()
    {
        const int64_t wall = QDateTime::currentSecsSinceEpoch() + m_config.clockOffsetSeconds;
        return restartWithClockAt((wall / 86400 + 1) * 86400 - 30);
    }

    // The recorder started again with its wall clock at `wall` (seconds, read as UTC).
    bool restartWithClockAt(int64_t wall)
    {
        m_sim.reset();
        m_config.clockOffsetSeconds = wall - QDateTime::currentSecsSinceEpoch();
        return restartRecorder();
    }

    bool chooseLanguage(int language)
    {
        ModalRunner::ScopedDialogHook hook([&](QDialog& d) {
            auto* combo = d.findChild<QComboBox*>(QStringLiteral("languageCombo"));
            auto* save = d.findChild<QPushButton*>(QStringLiteral("saveButton"));
            if (!combo || !save) {
                return 0;
            }
            combo->setCurrentIndex(language);
            save->click();
            return d.result();
        });
        w().showClientSetupDialog();
        return true;
    }

    // The playback limit chosen in Client Setup: 4, 9 or 16 by the index given.
    bool choosePlaybackLimit(int index)
    {
        bool saved = false;
        ModalRunner::ScopedDialogHook hook([&](QDialog& d) {
            auto* check = d.findChild<QCheckBox*>(QStringLiteral("playbackLimitCheck"));
            auto* list = d.findChild<QComboBox*>(QStringLiteral("playbackLimitList"));
            auto* save = d.findChild<QPushButton*>(QStringLiteral("saveButton"));
            if (!check || !list || !save) {
                return 0;
            }
            check->setChecked(true);
            list->setCurrentIndex(index % list->count());
            save->click();
            saved = true;
            return d.result();
        });
        w().showClientSetupDialog();
        return saved;
    }

    // The playback limit a walk starts each user with (QUOREL_WALK_PLAYBACK_LIMIT: 4, 9
    // or 16), so that long walks see tabs playing more cameras than the timeline lists;
    // the product's default when unset.
    void startingPlaybackLimit()
    {
        const QString limit = qEnvironmentVariable("QUOREL_WALK_PLAYBACK_LIMIT");
        const int index = QStringList{QStringLiteral("4"), QStringLiteral("9"), QStringLiteral("16")}.indexOf(limit);
        if (index >= 0) {
            choosePlaybackLimit(index);
        }
    }

    bool relogin()
    {
        m_controller->logout();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return m_controller->login(seat().name, false, seat().password);
    }

    // The other user logs in in place of this one; its settings are given at its first
    // login.
    bool switchUser()
    {
        m_user = 1 - m_user;
        if (!relogin()) {
            ADD_FAILURE() << "user " << seat().name.toStdString() << " cannot log in";
            return false;
        }
        // What the database holds for this user now: the other user's deletion may have
        // reached its rows after that step was judged.
        seat().inClient = !deviceRows(seat().id, endpoint()).isEmpty();
        if (!seat().settled) {
            setting(QStringLiteral("cs_export_path"), m_exportDir->path());
            startingPlaybackLimit();
            seat().settled = true;
        }
        return true;
    }

    // Cancel pressed on the current export tab's running export, until it has ended;
    // false when no export runs there.
    bool cancelExport()
    {
        const QPointer<ExportView> tab = qobject_cast<ExportView*>(views()->currentWidget());
        auto* cancel = tab ? tab->findChild<QPushButton*>(QStringLiteral("cancelButton")) : nullptr;
        if (!tab || !cancel || !tab->isExportRunning()) {
            return false;
        }
        cancel->click();
        if (!waitFor([&] { return !tab || !tab->isExportRunning(); }, 60000)) {
            m_stepFault = QStringLiteral("Cancel pressed, the export still runs 60 s later");
        }
        return true;
    }

    // The export tab's export of `seconds` from its first channel's first record on (an
    // hour: whole records of the recorder, about 100 MB each), started from the
    // timeline's selection; false when it cannot start.
    bool startExport(int seconds = 600)
    {
        auto* tab = qobject_cast<ExportView*>(views()->currentWidget());
        if (!tab || tab->isExportRunning() || tab->channels().isEmpty()) {
            return false;
        }
        const ChannelFullId first = tab->channels().first().GetFullId();
        TimelineScene* scene = w().timeLinePanel()->view()->timelineScene();
        if (!waitFor([&] { return scene->minDataTime(first).isValid(); }, 10000)) {
            return false;
        }
        const QDateTime from = scene->minDataTime(first);
        w().timeLinePanel()->setSelection(from, from.addSecs(seconds));
        auto* start = tab->findChild<QPushButton*>(QStringLiteral("exportButton"));
        if (!start || !waitFor([&] { return start->isEnabled(); }, 30000)) {
            return false;
        }
        watchExport(tab);
        start->click();
        return true;
    }

    // The export tab's export started over the last two minutes of the day `daysBack`
    // days before the recorder's today and the first two of the next, typed into the
    // tab's fields as an operator types them; false when it cannot start.
    bool startExportAcrossMidnight(int daysBack)
    {
        auto* tab = qobject_cast<ExportView*>(views()->currentWidget());
        // One running (started again after a cancel) is let end first, as the operator
        // waits for it: ten minutes' records take about a minute.
        if (tab && tab->isExportRunning() && !waitFor([&] { return !tab->isExportRunning(); }, 180000)) {
            m_stepNote = QStringLiteral("the export running on the tab has not ended");
            return false;
        }
        if (!tab || tab->isExportRunning() || tab->channels().isEmpty() || !m_sim) {
            return false;
        }
        const QDateTime midnight = recorderMidnight(daysBack);
        const QDateTime from = midnight.addSecs(-120);
        const QDateTime to = midnight.addSecs(119);
        const ExportForm form = exportForm(tab);
        if (!form.complete() || !form.fromDate->isEnabled()) {
            return false;
        }
        form.fromDate->setDate(from.date());
        form.fromTime->setTime(from.time());
        form.toDate->setDate(to.date());
        form.toTime->setTime(to.time());
        if (!waitFor([&] { return !tab->isCollectingRecords() && form.start->isEnabled(); }, 60000)) {
            return false;
        }
        watchExport(tab);
        form.start->click();
        return true;
    }

    // The midnight that began the day `daysBack` (of 6) days before the recorder's today.
    QDateTime recorderMidnight(int daysBack) const
    {
        const int64_t today = m_sim->Now() / 86400 * 86400;
        return QDateTime::fromSecsSinceEpoch(today - 86400LL * (daysBack % 6), Qt::UTC);
    }

    // The export form's interval fields and its Start button.
    struct ExportForm {
        QDateEdit* fromDate = nullptr;
        QTimeEdit* fromTime = nullptr;
        QDateEdit* toDate = nullptr;
        QTimeEdit* toTime = nullptr;
        QPushButton* start = nullptr;
        bool hasFields() const { return fromDate && fromTime && toDate && toTime; }
        bool complete() const { return hasFields() && start; }
    };

    static ExportForm exportForm(ExportView* tab)
    {
        ExportForm form;
        form.fromDate = tab->findChild<QDateEdit*>(QStringLiteral("fromDateEdit"));
        form.fromTime = tab->findChild<QTimeEdit*>(QStringLiteral("fromTimeEdit"));
        form.toDate = tab->findChild<QDateEdit*>(QStringLiteral("toDateEdit"));
        form.toTime = tab->findChild<QTimeEdit*>(QStringLiteral("toTimeEdit"));
        form.start = tab->findChild<QPushButton*>(QStringLiteral("exportButton"));
        return form;
    }

    // The export form's interval as it shows it.
    static QString formInterval(ExportView* tab)
    {
        const ExportForm form = exportForm(tab);
        if (!form.hasFields()) {
            return QString();
        }
        return QStringLiteral("%1 -- %2")
            .arg(QDateTime(form.fromDate->date(), form.fromTime->time(), Qt::UTC).toString(Qt::ISODate),
                 QDateTime(form.toDate->date(), form.toTime->time(), Qt::UTC).toString(Qt::ISODate));
    }

    // The export tab's interval typed over the last two minutes of the day `daysBack`
    // days before the recorder's today and the first two of the next, another tab shown
    // and the export tab again, and Start pressed if it is offered once the timeline has
    // shown the tab's day and the form has settled; a running export is cancelled first, as by an
    // operator who wants another interval. False when it cannot be done.
    bool visitWithTypedInterval(int daysBack)
    {
        cancelExport();
        auto* tab = qobject_cast<ExportView*>(views()->currentWidget());
        QTabBar* bar = w().tabPanel()->tabBar();
        if (!tab || tab->isExportRunning() || tab->channels().isEmpty() || !m_sim || bar->count() < 2) {
            return false;
        }
        const ExportForm form = exportForm(tab);
        if (!form.complete() || !form.fromDate->isEnabled()) {
            return false;
        }
        const QDateTime midnight = recorderMidnight(daysBack);
        m_formVisit = FormVisit();
        m_formVisit.tab = tab;
        m_formVisit.from = midnight.addSecs(-120);
        m_formVisit.to = midnight.addSecs(119);
        // One field after the other, in the order that never makes the end not after the
        // start on the way (the form would go back to the interval it had).
        const auto typeFrom = [&] {
            form.fromDate->setDate(m_formVisit.from.date());
            form.fromTime->setTime(m_formVisit.from.time());
        };
        const auto typeTo = [&] {
            form.toDate->setDate(m_formVisit.to.date());
            form.toTime->setTime(m_formVisit.to.time());
        };
        if (m_formVisit.from >= QDateTime(form.toDate->date(), form.toTime->time(), Qt::UTC)) {
            typeTo();
            typeFrom();
        } else {
            typeFrom();
            typeTo();
        }
        m_formVisit.typed = formInterval(tab);
        m_formVisit.open = m_formVisit.typed == QStringLiteral("%1 -- %2").arg(m_formVisit.from.toString(Qt::ISODate),
                                                                               m_formVisit.to.toString(Qt::ISODate));
        waitFor([&] { return !tab->isCollectingRecords() && !tab->isCheckingSpace(); }, 30000);

        const int own = bar->currentIndex();
        bar->setCurrentIndex(own == 0 ? 1 : 0);
        waitFor([&] { return !w().timeLinePanel()->view()->isRestorePending(); }, 30000);
        bar->setCurrentIndex(own);
        if (views()->currentWidget() != tab) {
            return true;
        }
        const auto note = [&] {
            const QString shown = formInterval(tab);
            if (shown != m_formVisit.typed && !m_formVisit.seen.contains(shown)) {
                m_formVisit.seen << shown;
            }
        };
        waitFor([&] {
            note();
            return !w().timeLinePanel()->view()->isRestorePending() && !tab->isCollectingRecords() &&
                   !tab->isCheckingSpace();
        }, 30000);
        note();
        if (form.start->isEnabled()) {
            m_formVisit.atStart = formInterval(tab);
            watchExport(tab);
            m_formVisit.before = m_exportWatch.before;
            form.start->click();
        }
        return true;
    }

    // Rule: an interval typed across days in the export form stays through a visit to
    // another tab, and Start pressed after it exports what the form shows: each file the
    // export writes holds a record from within the interval.
    Finding checkExportForm()
    {
        if (!m_formVisit.open) {
            return QString();
        }
        if (!m_formVisit.seen.isEmpty()) {
            return QStringLiteral("typed %1, the form showed %2 after a visit to another tab")
                .arg(m_formVisit.typed, m_formVisit.seen.join(QStringLiteral(", ")));
        }
        if (!m_formVisit.atStart.isEmpty() && m_formVisit.atStart != m_formVisit.typed) {
            return QStringLiteral("typed %1, the form showed %2 at Start").arg(m_formVisit.typed, m_formVisit.atStart);
        }
        // Another export started since (another step's) writes what it was given.
        if (m_formVisit.atStart.isEmpty() || !m_formVisit.tab || m_exportWatch.tab != m_formVisit.tab ||
            m_exportWatch.before != m_formVisit.before) {
            return QString();
        }
        static const QRegularExpression begin(QStringLiteral("(\\d{4}-\\d\\d-\\d\\dT\\d\\d_\\d\\d_\\d\\d)Z?(?:_\\d+)?\\.avi$"));
        QStringList outside;
        for (const QString& file : exportedFiles()) {
            if (m_formVisit.before.contains(file)) {
                continue;
            }
            const QRegularExpressionMatch match = begin.match(file);
            QDateTime at;
            if (match.hasMatch()) {
                at = QDateTime::fromString(match.captured(1).replace(QLatin1Char('_'), QLatin1Char(':')), Qt::ISODate);
                at.setTimeSpec(Qt::UTC);
            }
            if (!at.isValid() || at < m_formVisit.from || at > m_formVisit.to) {
                outside << file;
            }
        }
        if (!outside.isEmpty()) {
            outside.sort();
            return QStringLiteral("the form showed %1 at Start, the export wrote %2")
                .arg(m_formVisit.atStart, outside.join(QStringLiteral(", ")));
        }
        return QString();
    }

    // The .avi files of the export folder that hold something.
    QSet<QString> exportedFiles() const
    {
        QSet<QString> out;
        const QDir folder(m_exportDir->path());
        for (const QFileInfo& file : folder.entryInfoList({QStringLiteral("*.avi")}, QDir::Files)) {
            if (file.size() > 0) {
                out.insert(file.fileName());
            }
        }
        return out;
    }

    // The export about to start, for the rule that its result tells what it wrote.
    void watchExport(ExportView* tab)
    {
        m_exportWatch.tab = tab;
        m_exportWatch.before = exportedFiles();
        m_exportWatch.open = true;
    }

    // One of the tiles the tab shows, as the operator reaches them: on a paged playback
    // tab those of the page shown, on an expanded tile that one.
    CameraPanel* tile(int index)
    {
        CamerasView* view = current();
        if (!view || view->camerasCount() == 0 || view->visibleCount() <= 0) {
            return nullptr;
        }
        return view->cameraAt(view->visibleStart() + index % view->visibleCount());
    }

    bool dropChannel(int channel, int tileIndex)
    {
        CamerasView* view = current();
        CameraPanel* target = tile(tileIndex);
        const ChannelInfo& info = m_channels.at(channel % kChannels);
        if (!view || !target || !seat().inClient || info.id.is_nil()) {
            m_stepNote = !view ? QStringLiteral("no cameras tab is shown")
                : !target      ? QStringLiteral("the tab shows no tile")
                : !seat().inClient ? QStringLiteral("%1 does not store the recorder").arg(seat().name)
                                   : QStringLiteral("the recorder's channel is not known");
            return false;
        }
        std::unique_ptr<QMimeData> data(createChannelMimeData(info, 0));
        view->dropChannelData(target, data.get(), QStringLiteral("walk"), true);
        return true;
    }

    bool doubleClickChannel(int channel)
    {
        const ChannelInfo& info = m_channels.at(channel % kChannels);
        if (!seat().inClient || info.id.is_nil()) {
            return false;
        }
        emit w().explorerPanel()->addChannelRequested(info);
        return true;
    }

    // The logged-in user's bookmarks.
    QList<QUuid> bookmarks()
    {
        QList<QUuid> out;
        const QString list = inspect(QStringLiteral("SELECT string_agg(\"Uuid\", ' ' ORDER BY id) FROM "
                                                                 "public.\"Views\" WHERE \"IsBookmark\" AND "
                                                                 "\"UserId\" = %1")
                                                      .arg(seat().id))
                                 .toString();
        for (const QString& id : list.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            out << QUuid(id);
        }
        return out;
    }

    int exportTabIndex()
    {
        for (int i = 0; i < views()->count(); ++i) {
            if (qobject_cast<ExportView*>(views()->widget(i))) {
                return i;
            }
        }
        return -1;
    }

    // The layout at that index of the layout panel, clicked in the pop-up of the menu
    // bar's layout button, which hides again as the click chose it.
    bool chooseInLayoutPopUp(int index)
    {
        QPushButton* opener = w().menuPanel()->button("layoutButton");
        QMenu* popUp = opener ? opener->menu() : nullptr;
        auto* button = w().menuPanel()->layoutPanel()->findChild<QPushButton*>(QStringLiteral("layout%1").arg(index + 1));
        if (!popUp || !button || !opener->isVisible()) {
            return false;
        }
        popUp->popup(opener->mapToGlobal(QPoint(0, opener->height())));
        QCoreApplication::processEvents();
        if (!button->isVisible() || !button->isEnabled()) {
            popUp->hide();
            return false;
        }
        QTest::mouseClick(button, Qt::LeftButton);
        popUp->hide();
        return true;
    }

    // One of the quick entries of the tile's quick-replay icon menu, as shown then.
    bool quickReplayFromIcon(CameraPanel* target, int entry)
    {
        auto* menu = target->indicatorPanel()->findChild<QMenu*>(QStringLiteral("playbackMenu"));
        if (!menu) {
            return false;
        }
        emit menu->aboutToShow();
        QList<QAction*> quick;
        for (QAction* action : menu->actions()) {
            if (action->property("seconds").toUInt() > 0) {
                quick << action;
            }
        }
        if (quick.isEmpty()) {
            return false;
        }
        quick.at(entry % quick.size())->trigger();
        return true;
    }

    // The recorder's connection dropped while it holds back, for the login that follows,
    // the account's rights and its channels' status and report, and a grid of `side` tiles a side
    // chosen on the current tab in the menu bar's pop-up meanwhile; the recorder tells
    // both once the choice is made. False when the recorder is not the user's, or the
    // current tab is not live.
    bool dropWhileRightsHeld(int side)
    {
        CamerasView* view = current();
        if (!m_sim || !seat().inClient || !view || !view->isLiveMode() || !recorderLoggedIn()) {
            return false;
        }
        const auto hold = [this](bool on) {
            recsim::Faults faults = m_sim->GetFaults();
            faults.holdUserRights = on;
            faults.holdChannelStatus = on;
            faults.holdChannelReports = on || m_reportsHeld;
            m_sim->SetFaults(faults);
        };
        const uint64_t rights = m_sim->UserRightsHeld();
        const uint64_t status = m_sim->ChannelStatusHeld();
        const uint64_t reports = m_sim->ChannelReportsHeld();
        hold(true);
        m_sim->DropConnections();
        // The new login has been asked both, and holds them.
        if (!waitFor([&] {
                return m_sim->UserRightsHeld() > rights && m_sim->ChannelStatusHeld() > status &&
                       m_sim->ChannelReportsHeld() > reports && recorderLoggedIn();
            }, 30000)) {
            m_stepFault = QStringLiteral("30 s after the recorder dropped the client's connection: rights asked %1 "
                                         "times (%2 before), status %3 (%4), reports %5 (%6), logged in: %7")
                              .arg(m_sim->UserRightsHeld())
                              .arg(rights)
                              .arg(m_sim->ChannelStatusHeld())
                              .arg(status)
                              .arg(m_sim->ChannelReportsHeld())
                              .arg(reports)
                              .arg(recorderLoggedIn() ? QStringLiteral("yes") : QStringLiteral("no"));
            hold(false);
            return true;
        }
        const QList<CameraLayout>& layouts = w().menuPanel()->layoutPanel()->layouts();
        const int wanted = 1 + (std::max(side, 1) - 1) % 6;
        for (int i = 0; i < layouts.size(); ++i) {
            if (layouts.at(i).resolution() == wanted) {
                m_release.grid = view->id();
                m_release.from = layouts.at(i).cellsCount();
                chooseInLayoutPopUp(i);
                break;
            }
        }
        hold(false);
        waitFor([&] { return recorderReady(); }, 30000);
        return true;
    }

    // ---- The larger recorder, the set-up tool's tabs, the second workstation, the database

    // The larger recorder's faults: late with everything, its login first, while told so;
    // its downloads as slow as the small one's, or at the speed of the wire; behind a slow
    // link, or not.
    void applyBigFaults()
    {
        if (m_big) {
            recsim::Faults faults = m_big->GetFaults();
            faults.answerDelayMs = m_bigLate ? kSlowAnswerMs : 0;
            faults.downloadTrickleMs = m_bigWire ? 0 : kDownloadTrickleMs;
            faults.linkBytesPerSecond = m_bigSlowLink ? kSlowLinkBytesPerSecond : 0;
            m_big->SetFaults(faults);
        }
    }

    // Whether the larger recorder is one of the logged-in user's devices (the admin's).
    bool bigHeld() const { return m_user == 0 && m_bigInClient && m_bigStored.device.id >= 0; }

    int bigReported() const { return m_bigFewer ? kBigFewer : kBigChannels; }

    const ChannelInfo* bigChannel(int channel) const
    {
        const ChannelInfo& info = m_bigChannels.at(channel % bigReported());
        return info.id.is_nil() ? nullptr : &info;
    }

    bool dropBigChannel(int channel, int tileIndex)
    {
        CamerasView* view = current();
        CameraPanel* target = tile(tileIndex);
        const ChannelInfo* info = bigHeld() ? bigChannel(channel) : nullptr;
        if (!view || !target || !info) {
            return false;
        }
        std::unique_ptr<QMimeData> data(createChannelMimeData(*info, 0));
        view->dropChannelData(target, data.get(), QStringLiteral("walk"), true);
        return true;
    }

    bool doubleClickBigChannel(int channel)
    {
        const ChannelInfo* info = bigHeld() ? bigChannel(channel) : nullptr;
        if (!info) {
            return false;
        }
        emit w().explorerPanel()->addChannelRequested(*info);
        return true;
    }

    // What the larger recorder is when started now: its channels, or the first few of
    // them; its account's password changed while it refuses the stored one.
    recsim::Config bigConfigNow(bool fewer) const
    {
        recsim::Config config = m_bigConfig;
        if (fewer) {
            config.channels.resize(kBigFewer);
        }
        if (m_bigRefuses && !config.accounts.empty()) {
            config.accounts.front().password = "changed-on-the-recorder";
        }
        return config;
    }

    // The larger recorder started again on its port, reporting fewer channels than
    // before or all of them again.
    bool restartBig(bool fewer)
    {
        if (!m_big) {
            return false;
        }
        m_big.reset();
        recsim::Config config = bigConfigNow(fewer);
        m_big.reset(new recsim::RecorderSimulator(config));
        if (!m_big->Start()) {
            m_big.reset();
            ADD_FAILURE() << "the larger recorder does not start again on its port";
            return true;
        }
        m_bigFewer = fewer;
        applyBigFaults();
        return true;
    }

    // The larger recorder moved to another port while its channels play, and its
    // address fixed in the recorder's form by the admin.
    bool moveBig()
    {
        if (!bigHeld() || !m_big || m_bigRefuses) {
            return false;
        }
        const std::string old = bigEndpoint();
        m_big.reset();
        recsim::Config config = bigConfigNow(m_bigFewer);
        config.port = 0;
        m_big.reset(new recsim::RecorderSimulator(config));
        if (!m_big->Start()) {
            m_big.reset();
            ADD_FAILURE() << "the larger recorder does not start on another port";
            return true;
        }
        m_bigConfig.port = m_big->Port();
        applyBigFaults();
        for (ChannelInfo& channel : m_bigChannels) {
            channel.endpoint = bigEndpoint();
        }
        withConnectionsDialog([&](QDialog& d) -> int {
            if (auto* dialog = qobject_cast<DeviceConnectionsDialog*>(&d)) {
                selectEndpoint(dialog->table(), old);
                if (auto* edit = dialog->findChild<QPushButton*>(QStringLiteral("editButton"))) {
                    edit->click();
                }
                return 0;
            }
            auto* form = qobject_cast<DeviceConnectionsEditDialog*>(&d);
            if (!form) {
                return 0;
            }
            form->show();
            typeInto(form->findChild<QLineEdit*>(QStringLiteral("portEdit")), QString::number(m_bigConfig.port));
            typeInto(form->findChild<QLineEdit*>(QStringLiteral("passEdit")), QLatin1String(kRecorderPassword));
            auto* ok = form->findChild<QPushButton*>(QStringLiteral("okButton"));
            if (!ok) {
                return 0;
            }
            QTest::mouseClick(ok, Qt::LeftButton);
            waitFor([&] { return form->result() == QDialog::Accepted; }, 60000);
            form->hide();
            return form->result();
        });
        return true;
    }

    // A tab stored as the set-up tool stores the recorder it starts: a 2x2 "Live" tab of
    // the larger recorder's first channels, written while their report had not come
    // (stored as not active); then a login, which restores it.
    bool storeToolTab()
    {
        if (!bigHeld()) {
            return false;
        }
        ViewInfo view;
        view.uuid = QUuid::createUuid();
        view.name = QStringLiteral("Live");
        view.tabIndex = tabCount();
        for (const CameraLayout& layout : CameraLayout::predefinedLayouts("DatabaseManager")) {
            if (layout.resolution() == 2 && layout.mergedCells().isEmpty()) {
                view.layout.name = layout.name();
                view.layout.resolution = 2;
                break;
            }
        }
        view.layout.uuid = QUuid::createUuid();
        for (int i = 0; i < 4; ++i) {
            ViewCameraInfo camera;
            camera.position = i;
            camera.channel = m_bigChannels.at(i);
            camera.channel.chan.set_active(false);
            view.cameras.append(camera);
        }
        if (!DatabaseManager::insertView(seat().id, false, view)) {
            return false;
        }
        return relogin();
    }

    // Every connection of the client to the database ended by the server (a restart, a
    // fail-over, a network blip), the role free to log in again at once.
    bool cutDatabase()
    {
        inspect(QStringLiteral("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE datname = "
                               "current_database() AND pid <> pg_backend_pid()"));
        return true;
    }

    // Every device row's stored password, by row.
    static std::map<int, QString> storedPasswords()
    {
        std::map<int, QString> out;
        QSqlQuery q(inspection());
        if (q.exec(QStringLiteral("SELECT id, pass FROM public.\"Devices\""))) {
            while (q.next()) {
                out[q.value(0).toInt()] = q.value(1).toString();
            }
        }
        return out;
    }

    // The device rows of a user of the recorder at `recorder`, by id.
    static QList<int> deviceRows(int userId, const std::string& recorder)
    {
        QList<int> out;
        const QString list = inspect(QStringLiteral("SELECT string_agg(id::text, ' ') FROM public.\"Devices\" WHERE "
                                                    "\"UserId\" = %1 AND \"Endpoint\" = '%2'")
                                         .arg(userId)
                                         .arg(QString::fromStdString(recorder)))
                                 .toString();
        for (const QString& id : list.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            out << id.toInt();
        }
        return out;
    }

    // The second user, at a second workstation with a key file of its own, saves its
    // recorder in the real form (a new name, its password again): that user's rows are
    // then readable there only. With `big`, its copy of the admin's larger recorder,
    // which came with the admin's login at this workstation: entered again there, as
    // the box at a login there asks.
    bool saveFromSecondWorkstation(bool big = false)
    {
        if (m_user != 1 || (big ? !m_big || m_bigRefuses || !recorderHeld(bigEndpoint()) : !seat().inClient)) {
            return false;
        }
        const QString other = secondKeyFile();
        QDir().mkpath(QFileInfo(other).absolutePath());
        const std::map<int, QString> before = storedPasswords();
        SecretCipher::setKeyFile(other);
        if (big) {
            // The seat's recorder name is that of its device of the small recorder.
            const QString name = seat().recorderName;
            editRecorderAt(bigEndpoint());
            seat().recorderName = name;
        } else {
            editRecorder();
            m_secondWorkstationName = seat().recorderName;
        }
        SecretCipher::setKeyFile(m_ownKeyFile);
        // Whatever that workstation wrote meanwhile is written with its key.
        for (const auto& row : storedPasswords()) {
            const auto was = before.find(row.first);
            if (was == before.end() || was->second != row.second) {
                m_rowKeys[row.first] = other;
            }
        }
        return true;
    }

    // ---- The second workstation deletes a recorder this one holds

    // At the second workstation the small recorder is deleted (every user's rows of it
    // and the cameras stored of it, as its Manage Device Connections deletes it) while
    // the window's user holds it, and the window is not told. Its session reads its
    // recorders again, as at the recorder's next channel report; a layout chosen here
    // stores the current tab; then the user logs out and in again.
    bool deleteAtSecondWorkstation()
    {
        if (!seat().inClient || !recorderHeld()) {
            return false;
        }
        if (!DatabaseManager::deleteDevice(QString::fromStdString(endpoint()))) {
            ADD_FAILURE() << "the second workstation's deletion of " << endpoint() << " is not stored";
            return false;
        }
        m_controller->userSession()->updateUserDevices(false);
        const QList<CameraLayout>& layouts = w().menuPanel()->layoutPanel()->layouts();
        if (CamerasView* view = current()) {
            const int side = view->shownLayout().resolution() == 3 ? 2 : 3;
            for (int i = 0; i < layouts.size(); ++i) {
                if (layouts.at(i).resolution() == side) {
                    chooseInLayoutPopUp(i);
                    break;
                }
            }
        }
        if (!relogin()) {
            ADD_FAILURE() << "user " << seat().name.toStdString() << " cannot log in again";
            return false;
        }
        // Deleted for every user: neither stores it, and no tab keeps its cameras.
        std::set<std::string> gone;
        for (const ChannelInfo& c : m_channels) {
            gone.insert(boost::uuids::to_string(c.id));
        }
        for (int user = 0; user < 2; ++user) {
            m_seats[user].inClient = false;
            for (auto& tab : m_kept[user]) {
                for (auto tile = tab.second.begin(); tile != tab.second.end();) {
                    tile = gone.count(tile->second) ? tab.second.erase(tile) : std::next(tile);
                }
            }
        }
        return true;
    }

    // Part of the stream rule: the window holds no session of a recorder its user does
    // not store (one deleted at another workstation, whose session a logout left
    // running for the next user), so nothing of it streams or is polled.
    Finding strayRecorderBreach()
    {
        if (seat().inClient || !recorderHeld()) {
            return QString();
        }
        return QStringLiteral("the client holds a session of %1, which %2 does not store")
            .arg(QString::fromStdString(endpoint()), seat().name);
    }

    // ---- The second workstation's program

    // The built client as the second workstation runs it, ended with the walk's process
    // should that die first: no program outlives its walk.
    class WorkstationProcess : public QProcess
    {
    protected:
        void setupChildProcess() override { ::prctl(PR_SET_PDEATHSIG, SIGKILL); }
    };

    // The second workstation's folders: its settings (the walk's database, its key
    // file, its log), its runtime folder, and the program under a name of this walk's
    // own, with its skin and translations beside it (copies of one name count each
    // other and would find each other's single-instance channel).
    QString secondConfigHome() const { return m_keyDir->filePath(QStringLiteral("config")); }
    QString secondKeyFile() const { return secondConfigHome() + QStringLiteral("/QuorelDirurodo/device.key"); }
    QString secondLogPath() const { return secondConfigHome() + QStringLiteral("/QuorelDirurodo/quorel-client.log"); }
    QString secondConsolePath() const { return m_keyDir->filePath(QStringLiteral("console.txt")); }

    bool secondProgramRuns() const { return m_secondProgram && m_secondProgram->state() != QProcess::NotRunning; }

    // The end of the second program's log and console, for a finding.
    QString secondProgramReport() const
    {
        const auto tail = [](const QString& text, int count) {
            QStringList lines = text.split(QLatin1Char('\n'));
            return lines.mid(std::max(0, static_cast<int>(lines.size()) - count)).join(QLatin1Char('\n'));
        };
        // The console repeats the log; its end has what the sanitizers said.
        return QStringLiteral("--- the second workstation's log (end):\n%1\n--- its console (end):\n%2")
            .arg(tail(ClientCopy::readAll(secondLogPath()), 60), tail(ClientCopy::readAll(secondConsolePath()), 25));
    }

    bool prepareSecondProgram()
    {
        if (!m_secondProgramPath.isEmpty()) {
            return true;
        }
        static int serial = 0;
        const QString runtime = m_keyDir->filePath(QStringLiteral("run"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QString path = placeProgramCopy(
            m_keyDir->filePath(QStringLiteral("bin")),
            QStringLiteral("quorel-walk-%1-%2").arg(QCoreApplication::applicationPid()).arg(++serial));
        if (path.isEmpty()) {
            ADD_FAILURE() << "the client program " << QUOREL_CLIENT_PROGRAM << " is not there";
            return false;
        }
        // Its settings file names the walk's database.
        if (!writeClientSettings(secondConfigHome(), TestDatabase::settings())) {
            ADD_FAILURE() << "the second workstation's settings are not written: "
                          << ConfigFile::lastError().toStdString();
            return false;
        }
        m_secondProgramPath = path;
        return true;
    }

    // The second user's device rows, by endpoint.
    QStringList secondUserEndpoints()
    {
        return inspect(QStringLiteral("SELECT string_agg(\"Endpoint\", ' ') FROM public.\"Devices\" WHERE "
                                      "\"UserId\" = %1")
                           .arg(m_seats[1].id))
            .toString()
            .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }

    // The second user's stored tabs as the model holds tabs: what a login there will show.
    std::map<QUuid, std::map<int, std::string>> storedTabs(int userId)
    {
        std::map<QUuid, std::map<int, std::string>> out;
        QSqlQuery q(inspection());
        if (q.exec(QStringLiteral("SELECT v.\"Uuid\", c.viewpos, c.chanuuid FROM public.\"Views\" v LEFT JOIN "
                                  "public.\"ViewCameras\" c ON c.\"ViewId\" = v.id WHERE v.\"UserId\" = %1 AND NOT "
                                  "v.\"IsBookmark\" AND v.\"MonitorType\" = 0")
                       .arg(userId))) {
            while (q.next()) {
                std::map<int, std::string>& tiles = out[QUuid(q.value(0).toString())];
                if (!q.value(1).isNull()) {
                    tiles[q.value(1).toInt()] = q.value(2).toString().toStdString();
                }
            }
        }
        return out;
    }

    // What the second program's login or logout stored for its user is what that user's
    // next login in the window shows; while the window is that user's, its tabs are.
    void rereadSecondUser()
    {
        if (m_user != 1) {
            m_kept[1] = storedTabs(m_seats[1].id);
        }
    }

    // The second user starts the client at the second workstation, logged in without a
    // dialog: the account is marked for autologin while the program starts, as that
    // workstation's own start offers. Only once that user's recorder logins were all
    // saved there (they read only with that workstation's key); done once its log says
    // it logged in and added each of the user's recorders.
    bool startSecondProgram()
    {
        if (secondProgramRuns()) {
            return false;
        }
        for (int row : deviceRowsOf(m_seats[1].id)) {
            const auto key = m_rowKeys.find(row);
            if (key == m_rowKeys.end() || key->second != secondKeyFile()) {
                return false;
            }
        }
        if (!prepareSecondProgram()) {
            return false;
        }
        const QStringList endpoints = secondUserEndpoints();
        inspect(QStringLiteral("UPDATE public.\"Users\" SET autologin = (id = %1) RETURNING id").arg(m_seats[1].id));
        m_secondProgram = std::make_unique<WorkstationProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), secondConfigHome());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_keyDir->filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("TMPDIR"), m_keyDir->filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Its leaks are the leak tests' business: the walk judges how it ends.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        m_secondProgram->setProcessEnvironment(env);
        m_secondProgram->setProcessChannelMode(QProcess::MergedChannels);
        m_secondProgram->setStandardOutputFile(secondConsolePath(), QIODevice::Append);
        const int logFrom = ClientCopy::readAll(secondLogPath()).size();
        m_secondProgram->start(m_secondProgramPath, QStringList());
        // What its log does not say yet: the login, and each recorder added.
        const auto missing = [&] {
            const QString log = ClientCopy::readAll(secondLogPath()).mid(logFrom);
            QStringList out;
            if (!log.contains(QStringLiteral("User '%1' logged in").arg(m_seats[1].name))) {
                out << QStringLiteral("the login");
            }
            for (const QString& endpoint : endpoints) {
                if (!log.contains(endpoint + QStringLiteral(": AddServer: Server added"))) {
                    out << endpoint;
                }
            }
            return out;
        };
        const auto loggedIn = [&] { return missing().isEmpty(); };
        const bool started = m_secondProgram->waitForStarted(30000) &&
                             waitFor([&] { return loggedIn() || !secondProgramRuns(); }, 90000) && loggedIn();
        inspect(QStringLiteral("UPDATE public.\"Users\" SET autologin = false RETURNING id"));
        if (started && qEnvironmentVariableIntValue("QUOREL_WALK_VERBOSE") == 1) {
            std::cout << "    the second workstation's client (pid " << m_secondProgram->processId()
                      << ") logged in as " << m_seats[1].name.toStdString() << " and added " << endpoints.size()
                      << " recorders" << std::endl;
        }
        if (!started) {
            ADD_FAILURE() << "the second workstation's client did not log in and add its recorders ("
                          << (secondProgramRuns() ? "still running" : "ended") << "; missing: "
                          << missing().join(QStringLiteral(", ")).toStdString() << ")\n"
                          << secondProgramReport().toStdString();
            if (secondProgramRuns()) {
                stopSecondProgram();
            }
            m_secondProgram.reset();
        }
        rereadSecondUser();
        return true;
    }

    // The second workstation's client closed as its operator's session ends: SIGTERM,
    // on which it saves and ends in order. One that does not end within the deadline
    // is killed, and that is a finding, as is one that ends badly.
    bool stopSecondProgram()
    {
        if (!m_secondProgram) {
            return false;
        }
        if (!secondProgramRuns()) {
            ADD_FAILURE() << "the second workstation's client ended by itself ("
                          << (m_secondProgram->exitStatus() == QProcess::NormalExit ? "exit code " : "crashed, ")
                          << m_secondProgram->exitCode() << ")\n"
                          << secondProgramReport().toStdString();
            m_secondProgram.reset();
            return false;
        }
        ::kill(static_cast<pid_t>(m_secondProgram->processId()), SIGTERM);
        if (!waitFor([&] { return !secondProgramRuns(); }, 60000)) {
            m_secondProgram->kill();
            m_secondProgram->waitForFinished(30000);
            ADD_FAILURE() << "the second workstation's client did not end within 60 s of SIGTERM: killed\n"
                          << secondProgramReport().toStdString();
        } else if (m_secondProgram->exitStatus() != QProcess::NormalExit || m_secondProgram->exitCode() != 0) {
            ADD_FAILURE() << "the second workstation's client ended badly on SIGTERM ("
                          << (m_secondProgram->exitStatus() == QProcess::NormalExit ? "exit code " : "crashed, ")
                          << m_secondProgram->exitCode() << ")\n"
                          << secondProgramReport().toStdString();
        }
        m_secondProgram.reset();
        rereadSecondUser();
        return true;
    }

    // The local ports of the second program's TCP connections: the recorder tells its
    // connections apart by the port each comes from.
    std::set<uint16_t> secondProgramPorts() const
    {
        std::set<uint16_t> out;
        if (!secondProgramRuns()) {
            return out;
        }
        std::set<QString> sockets;
        const QString fds = QStringLiteral("/proc/%1/fd").arg(m_secondProgram->processId());
        for (const QFileInfo& fd : QDir(fds).entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
            const QString target = fd.symLinkTarget().isEmpty() ? QFile::symLinkTarget(fd.absoluteFilePath())
                                                                 : fd.symLinkTarget();
            const QString name = QFileInfo(target).fileName();
            if (name.startsWith(QLatin1String("socket:["))) {
                sockets.insert(name.mid(8, name.size() - 9));
            }
        }
        for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
            const QStringList lines = ClientCopy::readAll(QLatin1String(table)).split(QLatin1Char('\n'));
            for (int i = 1; i < lines.size(); ++i) {
                const QStringList fields = lines.at(i).split(QLatin1Char(' '), Qt::SkipEmptyParts);
                if (fields.size() > 9 && sockets.count(fields.at(9))) {
                    out.insert(static_cast<uint16_t>(fields.at(1).section(QLatin1Char(':'), -1).toUInt(nullptr, 16)));
                }
            }
        }
        return out;
    }

    // The device rows of a user, by id.
    static QList<int> deviceRowsOf(int userId)
    {
        QList<int> out;
        const QString list = inspect(QStringLiteral("SELECT string_agg(id::text, ' ') FROM public.\"Devices\" WHERE "
                                                    "\"UserId\" = %1")
                                         .arg(userId))
                                 .toString();
        for (const QString& id : list.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            out << id.toInt();
        }
        return out;
    }

    // A camera of the small recorder (or, with `big`, of the larger one) renamed with
    // "Rename" of its menu in the explorer's tree, the name typed into its box.
    bool renameCamera(int channel, bool big)
    {
        const std::string recorder = big ? bigEndpoint() : endpoint();
        if (big ? !bigHeld() : !seat().inClient) {
            return false;
        }
        ExplorerPanel* panel = w().explorerPanel();
        ExplorerModel* model = panel->model();
        QStandardItem* camera = nullptr;
        for (int row = 0; !camera && row < model->rowCount(); ++row) {
            QStandardItem* server = model->item(row);
            if (server->data(ExplorerItem::ROLE_KIND).toInt() != ExplorerItem::Server ||
                server->data(ExplorerItem::ROLE_DATA).template value<ServerInfo>().GetEndpoint() != recorder || server->rowCount() == 0) {
                continue;
            }
            camera = server->child(channel % server->rowCount());
        }
        if (!camera) {
            return false;
        }
        // Names of every kind an operator types, those a file system refuses among them.
        static const char* const names[] = {"Gate/1:a*b?\"c<d>|e\\f", "../../escape", "Hof Süd", "  Front  "};
        // The count moved on before the kind is chosen, in a statement of its own: one
        // expression doing both leaves their order to the compiler, and a walk replayed
        // from another build could type other names.
        const int number = ++m_names;
        const QString name = QString::fromUtf8(names[number % 4]) + QString::number(number);
        bool renamed = false;
        ModalRunner::ScopedMenuHook menuHook([](QMenu& menu, const QPoint&) -> QAction* {
            for (QAction* a : menu.actions()) {
                if (a->isVisible() && a->isEnabled() &&
                    a->text() == QCoreApplication::translate("ExplorerPanel", "Rename")) {
                    return a;
                }
            }
            return nullptr;
        });
        ModalRunner::ScopedDialogHook dialogHook([&](QDialog& d) {
            auto* edit = d.findChild<QLineEdit*>();
            if (!edit) {
                return 0;
            }
            edit->setText(name);
            renamed = true;
            d.accept();
            return static_cast<int>(QDialog::Accepted);
        });
        panel->treeView()->expandAll();
        const QModelIndex shown = panel->proxy()->mapFromSource(camera->index());
        panel->treeView()->scrollTo(shown);
        panel->showContextMenu(panel->treeView()->visualRect(shown).center());
        return renamed;
    }

    // Rule: an export that has ended names as written exactly the records whose files it
    // wrote (a record counts only when its file is there and holds something), as the
    // operator reads its result.
    Finding checkExports()
    {
        if (!m_exportWatch.open) {
            return QString();
        }
        ExportView* tab = m_exportWatch.tab.data();
        if (!tab) {
            m_exportWatch.open = false;
            return QString();
        }
        if (tab->isExportRunning()) {
            return QString();
        }
        const auto* status = tab->findChild<QLabel*>(QStringLiteral("statusLabel"));
        const QString text = status ? status->text() : QString();
        const QStringList parts =
            QCoreApplication::translate("RsClientExportService", "Export finished: %1 records successful.")
                .split(QStringLiteral("%1"));
        QStringList escaped;
        for (const QString& part : parts) {
            escaped << QRegularExpression::escape(part);
        }
        const QRegularExpressionMatch finished =
            QRegularExpression(QLatin1Char('^') + escaped.join(QStringLiteral("(\\d+)"))).match(text);
        if (!finished.hasMatch()) {
            // Cancelled, stopped or failed as a whole: no count to hold it to.
            m_exportWatch.open = false;
            return QString();
        }
        const int said = finished.captured(1).toInt();
        const QSet<QString> now = exportedFiles();
        QStringList written;
        for (const QString& file : now) {
            if (!m_exportWatch.before.contains(file)) {
                written << file;
            }
        }
        for (const QString& file : written) {
            const qint64 bytes = QFileInfo(QDir(m_exportDir->path()), file).size();
            exportFigures().records += 1;
            exportFigures().largestBytes = std::max(exportFigures().largestBytes, bytes);
            if (qEnvironmentVariableIntValue("QUOREL_WALK_VERBOSE") != 0) {
                std::cout << "    written " << file.toStdString() << ": " << bytes << " bytes" << std::endl;
            }
        }
        if (written.size() != said) {
            written.sort();
            return QStringLiteral("the export's result says %1 records written, the folder has %2 new files (%3): "
                                  "\"%4\"")
                .arg(said)
                .arg(written.size())
                .arg(written.join(QStringLiteral(", ")), text);
        }
        m_exportWatch.open = false;
        return QString();
    }

public:
    // What the walks of this process exported: records written and the largest file.
    struct ExportFigures
    {
        int records = 0;
        qint64 largestBytes = 0;
    };
    static ExportFigures& exportFigures()
    {
        static ExportFigures figures;
        return figures;
    }

protected:
    // Runs one step; false when it does not apply to the window as it is (nothing done,
    // the reason in m_stepNote where the step tells it).
    //
    // A step either does what it names or says why not; it never passes having done
    // nothing. What the step needs that is merely not ready yet (the calendar's record
    // days, the timeline's records, a picture on its way) is waited for, with a bound of
    // tens of seconds, and a step whose doing does not come by then is a fault of the
    // walk: m_stepFault says what it saw instead. A step is left undone (false) only
    // where the world as it stands makes it impossible, as a random walk's steps may
    // meet it: a page on a tab of one page, a pause while paused, a second recorder's
    // fault while it is away, a camera of a recorder the user no longer stores. A fixed
    // walk prints each of its steps that does not apply (Options::showSkipped), as some
    // are written to meet such a world.
    bool runStep(const QString& step)
    {
        m_stepNote.clear();
        m_stepFault.clear();
        const QStringList words = step.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty()) {
            return false;
        }
        const QString verb = words.first();
        m_dayTurn = DayTurn();
        m_bookmarkStep = BookmarkStep();
        m_pauseStep = PauseStep();
        const int a = words.size() > 1 ? words.at(1).toInt() : 0;
        const int b = words.size() > 2 ? words.at(2).toInt() : 0;
        const int count = std::max(1, tabCount());
        keepTabs();
        const QUuid currentId = current() ? current()->id() : QUuid();
        if (verb == QLatin1String("live")) {
            return clickMenuButton("liveButton");
        }
        if (verb == QLatin1String("playback")) {
            return clickMenuButton("playbackButton");
        }
        if (verb == QLatin1String("add-tab")) {
            if (!w().tabPanel()->addTabButton()->isEnabled()) {
                return false;
            }
            w().tabPanel()->addTabButton()->click();
            return true;
        }
        if (verb == QLatin1String("close-tab")) {
            // The only tab closed stays, emptied.
            if (CamerasView* view = camerasView(views(), a % count)) {
                m_release.tabs.insert(view->id());
            }
            return chooseInTabMenu(a % count, tabEntry("Close"));
        }
        if (verb == QLatin1String("switch")) {
            if (tabCount() < 2) {
                return false;
            }
            w().tabPanel()->tabBar()->setCurrentIndex(a % count);
            return true;
        }
        if (verb == QLatin1String("rename")) {
            return chooseInTabMenu(a % count, tabEntry("Rename"), nextName("T"));
        }
        if (verb == QLatin1String("clear")) {
            if (CamerasView* view = camerasView(views(), a % count)) {
                m_release.tabs.insert(view->id());
            }
            return chooseInTabMenu(a % count, tabEntry("Clear tab"));
        }
        if (verb == QLatin1String("layout")) {
            CameraLayoutPanel* panel = w().menuPanel()->layoutPanel();
            const QList<CameraLayout>& layouts = panel->layouts();
            if (layouts.isEmpty() || !current()) {
                return false;
            }
            // The first of the panel's layouts with that many tiles a side, clicked in
            // the menu bar's layout pop-up.
            const int side = 1 + (std::max(a, 1) - 1) % 6;
            for (int i = 0; i < layouts.size(); ++i) {
                if (layouts.at(i).resolution() == side) {
                    m_release.grid = currentId;
                    m_release.from = layouts.at(i).cellsCount();
                    return chooseInLayoutPopUp(i);
                }
            }
            return false;
        }
        if (verb == QLatin1String("drop")) {
            m_release.tabs.insert(currentId);
            return dropChannel(a, b);
        }
        if (verb == QLatin1String("double-click")) {
            m_release.tabs.insert(currentId);
            return doubleClickChannel(a);
        }
        if (verb == QLatin1String("select")) {
            CameraPanel* target = tile(a);
            if (!target) {
                return false;
            }
            target->setSelected();
            return true;
        }
        if (verb == QLatin1String("bookmark-save")) {
            CamerasView* view = camerasView(views(), a % count);
            const QString live = view ? contentOf(liveStateOf(view)) : QString();
            const QList<QUuid> before = bookmarks();
            if (!chooseInTabMenu(a % count, tabEntry("SAVE"), nextName("B"))) {
                return false;
            }
            if (view) {
                m_bookmarkStep.saved = true;
                m_bookmarkStep.expected = live;
                for (const QUuid& mark : bookmarks()) {
                    if (!before.contains(mark)) {
                        m_bookmarkStep.bookmark = mark;
                    }
                }
            }
            return true;
        }
        if (verb == QLatin1String("bookmark-open")) {
            const QList<QUuid> marks = bookmarks();
            if (marks.isEmpty()) {
                return false;
            }
            m_bookmarkStep.bookmark = marks.at(a % marks.size());
            m_bookmarkStep.opened = true;
            m_release.tabs.insert(currentId);
            emit w().explorerPanel()->model()->bookmarkSelected(m_bookmarkStep.bookmark);
            return true;
        }
        if (verb == QLatin1String("recorder-delete")) {
            m_release.all = true;
            return deleteRecorder();
        }
        if (verb == QLatin1String("language")) {
            return chooseLanguage(a % 4);
        }
        if (verb == QLatin1String("slow-reports")) {
            if (!m_sim) {
                return false;
            }
            m_reportsHeld = !m_reportsHeld;
            applyFaults();
            return true;
        }
        if (verb == QLatin1String("slow-answers")) {
            if (!m_sim) {
                return false;
            }
            m_slowAnswers = !m_slowAnswers;
            applyFaults();
            return true;
        }
        if (verb == QLatin1String("quick-replay")) {
            CameraPanel* target = tile(a);
            if (!target || !target->isAssigned() || !current()->isLiveMode()) {
                return false;
            }
            return quickReplayFromIcon(target, b);
        }
        if (verb == QLatin1String("seek")) {
            CamerasView* view = current();
            if (!view || !view->isPlaybackMode() || !m_sim) {
                return false;
            }
            // Minutes back from the recorder's now, on its wall clock, typed into the
            // calendar's date and time as an operator does, so that the tiles are sent
            // there too: a position given as one the streams reported would move the
            // cursor alone, and paused tiles would stay where they were.
            const QDateTime wall = QDateTime::fromSecsSinceEpoch(m_sim->Now() - 60LL * (a % 240), Qt::UTC);
            CalendarPanel* calendar = w().timeLinePanel()->calendar();
            calendar->dateEdit()->setDate(wall.date());
            calendar->timeEdit()->setTime(wall.time());
            return true;
        }
        if (verb == QLatin1String("seek-apart")) {
            return seekPastALaterClock(a);
        }
        if (verb == QLatin1String("day")) {
            CamerasView* view = current();
            if (!view || !view->isPlaybackMode() || !m_sim) {
                return false;
            }
            // Days back from the recorder's today; it records the last seven.
            const QDate today = QDateTime::fromSecsSinceEpoch(m_sim->Now(), Qt::UTC).date();
            return openCalendarDay(today.addDays(-(a % 9)));
        }
        if (verb == QLatin1String("speed")) {
            QSlider* slider = w().timeLinePanel()->control()->form()->speedSlider;
            if (!slider->isEnabled()) {
                return false;
            }
            slider->setValue(slider->minimum() + a % (slider->maximum() - slider->minimum() + 1));
            return true;
        }
        if (verb == QLatin1String("play") || verb == QLatin1String("pause")) {
            QPushButton* play = w().timeLinePanel()->control()->form()->playButton;
            const bool want = verb == QLatin1String("play");
            // The button is offered once the timeline has its lines' records: until then
            // the press waits, as the operator waits for the bars.
            if (CamerasView* view = current(); view && view->isPlaybackMode() && !play->isEnabled()) {
                waitFor([&] { return play->isEnabled() || !timelineLoading(); }, 30000);
            }
            if (!play->isEnabled() || !play->isVisible() || play->isChecked() == want) {
                m_stepNote = QStringLiteral("the play button is %1%2, %3")
                                 .arg(play->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled"),
                                      play->isVisible() ? QString() : QStringLiteral(" and hidden"),
                                      play->isChecked() ? QStringLiteral("playing") : QStringLiteral("paused"));
                return false;
            }
            if (!want) {
                notePicturesBeforePause();
            }
            play->click();
            if (!want) {
                watchTilesComeToStand();
            }
            return true;
        }
        if (verb == QLatin1String("limit")) {
            // The playback limit chosen in Client Setup (fixed walks only: the random
            // walks' steps stay those their seeds were found with).
            return choosePlaybackLimit(a);
        }
        if (verb == QLatin1String("page")) {
            // The next or the previous page of a playback tab of more tiles than the
            // playback limit, with the menu bar's buttons.
            QPushButton* button =
                w().menuPanel()->button(a % 2 == 0 ? "playbackLimitNextBtn" : "playbackLimitPrevBtn");
            if (!button || !button->isVisible() || !button->isEnabled()) {
                return false;
            }
            QTest::mouseClick(button, Qt::LeftButton);
            return true;
        }
        if (verb == QLatin1String("watch")) {
            // The operator watches the tab shown until each of its tiles has a picture
            // (fixed walks only), so that a stream which starts a moment after the step
            // before is judged by the rules rather than passed by a check made first;
            // given a number, until each picture has also played on that many seconds
            // past the first one seen, or has stood for a while (its play has nothing
            // more to show). A tile that has neither by the deadline fails the step, with
            // what it showed.
            const QPointer<CamerasView> view = current();
            if (!view) {
                return false;
            }
            struct Watched
            {
                QDateTime first;
                QDateTime last;
                QElapsedTimer since;  // the last one came
            };
            std::map<int, Watched> watched;
            // A tile that says "NO VIDEO" (its channel has no record there) has its
            // answer once the word has stood as long as a picture would have played;
            // one whose recorder cannot answer now is not waited for.
            std::map<int, QElapsedTimer> word;
            QStringList waiting;
            const bool settled = waitFor([&] {
                if (!view) {
                    return true;
                }
                bool all = true;
                waiting.clear();
                for (int i = view->visibleStart(); i < view->visibleStart() + view->visibleCount(); ++i) {
                    CameraPanel* t = view->cameraAt(i);
                    if (!t || !t->isAssigned() || !tileAnswered(t)) {
                        continue;
                    }
                    const QDateTime shown = ownPicture(t);
                    if (!shown.isValid()) {
                        const CameraIndicatorPanel* overlay = t->existingIndicatorPanel();
                        const QString stamp = overlay ? overlay->form().timestampLabel->text() : QString();
                        if (stamp == liveWord()) {
                            if (!word[i].isValid()) {
                                word[i].start();
                            }
                            if (word[i].elapsed() >= kWatchStillMs + 1000LL * a) {
                                continue;
                            }
                        } else {
                            word.erase(i);
                        }
                        waiting << QStringLiteral("tile %1 (%2) shows %3").arg(i).arg(t->channelName(),
                            t->isShowingVideo() ? QStringLiteral("a picture of %1, not of its own play")
                                                      .arg(t->currentTime().toString(Qt::ISODate))
                                                : QStringLiteral("\"%1\"").arg(stamp));
                        all = false;
                        continue;
                    }
                    word.erase(i);
                    Watched& seen = watched[i];
                    // Back before the last one seen: its play began anew, and is watched from there.
                    if (!seen.first.isValid() || shown < seen.last) {
                        seen.first = shown;
                    }
                    if (shown != seen.last) {
                        seen.last = shown;
                        seen.since.start();
                    }
                    if (seen.first.msecsTo(shown) < 1000LL * a && seen.since.elapsed() < kWatchStillMs) {
                        waiting << QStringLiteral("tile %1 (%2) played from %3 to %4")
                                       .arg(i)
                                       .arg(t->channelName(), seen.first.toString(Qt::ISODate),
                                            shown.toString(Qt::ISODate));
                        all = false;
                    }
                }
                return all;
            }, 30000 + 1000 * a);
            if (!settled) {
                m_stepFault = QStringLiteral("watched for %1 s: %2").arg(30 + a).arg(waiting.join(QStringLiteral("; ")));
            }
            return true;
        }
        if (verb == QLatin1String("export-open")) {
            if (exportTabIndex() >= 0 || !views()->currentViewHasActiveChannels()) {
                return false;
            }
            if (views()->addExportView() == nullptr) {
                return false;
            }
            // The export runs on while the next steps go on, when it can start.
            startExport();
            return true;
        }
        if (verb == QLatin1String("export-close")) {
            const int index = exportTabIndex();
            return index >= 0 && chooseInTabMenu(index, tabEntry("Close"));
        }
        if (verb == QLatin1String("drop2")) {
            m_release.tabs.insert(currentId);
            return dropBigChannel(a, b);
        }
        if (verb == QLatin1String("double-click2")) {
            m_release.tabs.insert(currentId);
            return doubleClickBigChannel(a);
        }
        if (verb == QLatin1String("late2")) {
            if (!m_big) {
                return false;
            }
            m_bigLate = !m_bigLate;
            applyBigFaults();
            return true;
        }
        if (verb == QLatin1String("refuse2")) {
            // The recorder's account password changed on the recorder, so the stored
            // login is refused; and back again.
            if (!m_big) {
                return false;
            }
            m_bigRefuses = !m_bigRefuses;
            return restartBig(m_bigFewer);
        }
        if (verb == QLatin1String("wire2") || verb == QLatin1String("slow-link2")) {
            if (!m_big) {
                return false;
            }
            bool& fault = verb == QLatin1String("wire2") ? m_bigWire : m_bigSlowLink;
            fault = !fault;
            applyBigFaults();
            return true;
        }
        if (verb == QLatin1String("export-cancel")) {
            // Cancel on the running export, and Start again once it has ended.
            if (!cancelExport()) {
                return false;
            }
            startExport();
            return true;
        }
        if (verb == QLatin1String("export-hour")) {
            // The running export cancelled first, as an operator who wants the whole hour.
            cancelExport();
            return startExport(3600);
        }
        if (verb == QLatin1String("export-days")) {
            return startExportAcrossMidnight(a);
        }
        if (verb == QLatin1String("export-visit")) {
            return visitWithTypedInterval(a);
        }
        if (verb == QLatin1String("rename-camera")) {
            return renameCamera(a, b % 2 == 1);
        }
        if (verb == QLatin1String("fewer2")) {
            return restartBig(!m_bigFewer);
        }
        if (verb == QLatin1String("ws2-save")) {
            return saveFromSecondWorkstation();
        }
        if (verb == QLatin1String("ws2-save2")) {
            return saveFromSecondWorkstation(true);
        }
        if (verb == QLatin1String("held-drop")) {
            return dropWhileRightsHeld(a);
        }
        if (verb == QLatin1String("ws2-delete")) {
            m_release.all = true;
            return deleteAtSecondWorkstation();
        }
        // The steps that are one call of the fixture's, with no numbers.
        static const std::pair<const char*, bool (OperatorWalkFixture::*)()> kPlainSteps[] = {
            {"recorder-edit", &OperatorWalkFixture::editRecorder},
            {"recorder-add", &OperatorWalkFixture::addRecorder},
            {"recorder-kill", &OperatorWalkFixture::killRecorder},
            {"recorder-restart", &OperatorWalkFixture::restartRecorder},
            {"midnight", &OperatorWalkFixture::nearMidnight},
            {"relogin", &OperatorWalkFixture::relogin},
            {"user", &OperatorWalkFixture::switchUser},
            {"move2", &OperatorWalkFixture::moveBig},
            {"tool-tab", &OperatorWalkFixture::storeToolTab},
            {"db-cut", &OperatorWalkFixture::cutDatabase},
            {"ws2-start", &OperatorWalkFixture::startSecondProgram},
            {"ws2-stop", &OperatorWalkFixture::stopSecondProgram},
            {"midnight-passes", &OperatorWalkFixture::passRecordersMidnight},
            {"login-playback", &OperatorWalkFixture::loginThenPlayback},
            {"slow-folder", &OperatorWalkFixture::slowFolder},
        };
        for (const auto& plain : kPlainSteps) {
            if (verb == QLatin1String(plain.first)) {
                return (this->*plain.second)();
            }
        }
        ADD_FAILURE() << "unknown step " << step.toStdString();
        return false;
    }

    // A random step with random arguments (it may not apply).
    static QString randomStep(std::mt19937& rng)
    {
        static const struct {
            const char* verb;
            int weight;
            int args;
        } verbs[] = {
            {"live", 6, 0},           {"playback", 6, 0},       {"add-tab", 4, 0},          {"close-tab", 3, 1},
            {"switch", 6, 1},         {"rename", 2, 1},         {"clear", 2, 1},            {"layout", 6, 1},
            {"drop", 8, 2},           {"double-click", 5, 1},   {"select", 5, 1},           {"bookmark-save", 2, 1},
            {"bookmark-open", 2, 1},  {"recorder-edit", 1, 0},  {"recorder-delete", 1, 0},  {"recorder-add", 2, 0},
            {"recorder-kill", 1, 0},  {"recorder-restart", 3, 0}, {"language", 1, 1},       {"relogin", 2, 0},
            {"midnight", 1, 0},       {"slow-reports", 1, 0},   {"slow-answers", 2, 0},     {"user", 2, 0},
            {"quick-replay", 4, 2},   {"seek", 3, 1},           {"day", 2, 1},           {"speed", 2, 1},            {"play", 2, 0},
            {"pause", 2, 0},          {"export-open", 2, 0},    {"export-close", 1, 0},     {"page", 3, 1},
            {"drop2", 6, 2},          {"double-click2", 3, 1},  {"late2", 2, 0},            {"fewer2", 1, 0},
            {"move2", 1, 0},          {"tool-tab", 1, 0},       {"db-cut", 1, 0},           {"ws2-save", 1, 0},
            {"refuse2", 1, 0},        {"wire2", 1, 0},          {"slow-link2", 1, 0},       {"export-cancel", 2, 0},
            {"rename-camera", 2, 2},  {"export-days", 2, 1},    {"export-hour", 1, 0},
            {"ws2-save2", 1, 0},      {"ws2-start", 1, 0},      {"ws2-stop", 1, 0},
            {"export-visit", 2, 1},   {"midnight-passes", 1, 0}, {"login-playback", 2, 0},
            {"held-drop", 1, 1},      {"seek-apart", 2, 1},
            {"ws2-delete", 1, 0},
            {"slow-folder", 1, 0},
        };
        int total = 0;
        for (const auto& v : verbs) {
            total += v.weight;
        }
        int pick = std::uniform_int_distribution<int>(0, total - 1)(rng);
        for (const auto& v : verbs) {
            if (pick < v.weight) {
                QString step = QLatin1String(v.verb);
                // A layout names its grid's side; the other numbers pick among what is there.
                const bool layout = QLatin1String(v.verb) == QLatin1String("layout");
                for (int i = 0; i < v.args; ++i) {
                    step += QLatin1Char(' ') +
                            QString::number(std::uniform_int_distribution<int>(layout ? 1 : 0, layout ? 4 : 239)(rng));
                }
                return step;
            }
            pick -= v.weight;
        }
        return QStringLiteral("live");
    }

    // ---- An export folder that writes slowly, and live tiles meanwhile

    // What the slow folder takes a second, as a USB stick or a share does.
    static constexpr uint64_t kSlowFolderBytesPerSecond = 256 * 1024;
    // How far a live tile's last picture may stand behind its recorder's clock while an
    // export runs: a loaded machine's stutter, far short of a picture standing still.
    static constexpr qint64 kLiveTileLateMs = 5000;

    // Every download file of this world is written slowly from now on; false when it
    // already is.
    bool slowFolder()
    {
        if (m_slowFolder) {
            return false;
        }
        m_slowFolder = PacedWriteGate::Install(kSlowFolderBytesPerSecond);
        return true;
    }

    // The folder as fast as the disk again: writes still waiting in the gate pass at once.
    void endSlowFolder()
    {
        if (m_slowFolder) {
            m_slowFolder->SetRate(0);
            PacedWriteGate::Uninstall();
            m_slowFolder.reset();
        }
    }

    bool anExportRuns()
    {
        for (int i = 0; i < views()->count(); ++i) {
            const auto* tab = qobject_cast<ExportView*>(views()->widget(i));
            if (tab && tab->isExportRunning()) {
                return true;
            }
        }
        return false;
    }

    // Rule, on the screen: while an export runs, each playing tile of the live tab shown
    // keeps its recorder's time: the last picture drawn into it stands no further
    // behind the recorder's clock than a loaded machine's stutter. A tile whose
    // recorder cannot answer now, or that has drawn nothing yet, is left out.
    Finding liveTileTimesBreach()
    {
        CamerasView* view = current();
        if (!view || view->isPlaybackMode() || !anExportRuns()) {
            return QString();
        }
        QStringList out;
        const int cells = std::min(view->shownLayout().cellsCount(), view->camerasCount());
        for (int i = 0; i < cells; ++i) {
            CameraPanel* t = view->cameraAt(i);
            if (!t || t->isPlayback() || !t->isPlaying()) {
                continue;
            }
            const recsim::RecorderSimulator* recorder = playbacktiles::recorderOf(recorders(), t->channel());
            if (!playbacktiles::recorderAnswers(recorder, t->channel())) {
                continue;
            }
            rsplay::Surface surface;
            if (!rsplay::GetWindowSurface(t->videoWidget()->windowId(), surface) || surface.timeUs == 0) {
                continue;
            }
            const qint64 lateMs = (recorder->NowUs() - static_cast<int64_t>(surface.timeUs)) / 1000;
            if (std::llabs(lateMs) > kLiveTileLateMs) {
                out << QStringLiteral("live tile %1 (%2) shows a picture %3 ms behind its recorder's clock while an "
                                      "export runs")
                           .arg(i)
                           .arg(QString::fromStdString(t->channel().chan.name()))
                           .arg(lateMs);
            }
        }
        return out.join(QStringLiteral("; "));
    }

    // ---- Checkers

    QString liveWord() const { return QCoreApplication::translate("CameraIndicatorPanel", "NO VIDEO"); }

    // What a tab shows once it is live again: itself while live, its live state in
    // playback.
    static ViewInfo liveStateOf(CamerasView* view)
    {
        if (view->isPlaybackMode() && !view->liveState().uuid.isNull()) {
            return view->liveState();
        }
        return view->viewInfo();
    }

    // A view's grid and its cameras by place, as one text that compares.
    static QString contentOf(int resolution, QStringList cameras)
    {
        cameras.sort();
        return QStringLiteral("%1x%1 [%2]").arg(resolution).arg(cameras.join(QLatin1Char(' ')));
    }

    static QString contentOf(const ViewInfo& info)
    {
        QStringList cameras;
        for (const ViewCameraInfo& c : info.cameras) {
            cameras << QStringLiteral("%1:%2").arg(c.position).arg(
                QString::fromStdString(boost::uuids::to_string(c.channel.id)));
        }
        return contentOf(info.layout.resolution, cameras);
    }

    // What the stored view row that `where` picks holds, as contentOf says it.
    static QString storedContent(const QString& where)
    {
        const int resolution =
            inspect(QStringLiteral("SELECT l.\"Resolution\" FROM public.\"Views\" v JOIN "
                                                "public.\"ViewLayouts\" l ON l.id = v.\"ViewLayoutId\" WHERE %1")
                                     .arg(where))
                .toInt();
        const QStringList cameras =
            inspect(QStringLiteral("SELECT string_agg(c.viewpos || ':' || c.chanuuid, ' ') FROM "
                                                "public.\"ViewCameras\" c JOIN public.\"Views\" v ON v.id = "
                                                "c.\"ViewId\" WHERE %1")
                                     .arg(where))
                .toString()
                .split(QLatin1Char(' '), Qt::SkipEmptyParts);
        return contentOf(resolution, cameras);
    }

    static QString bookmarkWhere(const QUuid& bookmark)
    {
        return QStringLiteral("v.\"Uuid\" = '%1' AND v.\"IsBookmark\"").arg(bookmark.toString());
    }

    // Rule: the stored record of each tab is what LIVE will show (for a tab in
    // playback, its live state), one stored tab per tab; a bookmark stores the live
    // state of the tab it was saved from, and opening it gives what it stores.
    Finding checkStore()
    {
        QStringList out;
        int tabs = 0;
        for (int i = 0; i < views()->count(); ++i) {
            CamerasView* view = camerasView(views(), i);
            if (!view || view->isMonitor() || view->isAlarmViewState()) {
                continue;
            }
            ++tabs;
            const QString where = QStringLiteral("v.\"Uuid\" = '%1' AND NOT v.\"IsBookmark\"").arg(view->id().toString());
            const int rows =
                inspect(QStringLiteral("SELECT count(*) FROM public.\"Views\" v WHERE %1").arg(where)).toInt();
            if (rows != 1) {
                out << QStringLiteral("tab %1 \"%2\": %3 stored rows").arg(i).arg(view->name()).arg(rows);
                continue;
            }
            const QString stored = storedContent(where);
            const QString live = contentOf(liveStateOf(view));
            if (stored != live) {
                out << QStringLiteral("tab %1 \"%2\" (%3): stored %4, live shows %5")
                           .arg(i)
                           .arg(view->name(), view->isPlaybackMode() ? QStringLiteral("playback")
                                                                      : QStringLiteral("live"),
                                stored, live);
            }
        }
        const int stored = inspect(QStringLiteral("SELECT count(*) FROM public.\"Views\" WHERE NOT "
                                                               "\"IsBookmark\" AND \"MonitorType\" = 0 AND "
                                                               "\"UserId\" = %1")
                                                    .arg(seat().id))
                               .toInt();
        if (stored != tabs) {
            out << QStringLiteral("%1 tabs, %2 stored").arg(tabs).arg(stored);
        }
        if (m_bookmarkStep.saved) {
            if (m_bookmarkStep.bookmark.isNull()) {
                out << QStringLiteral("no bookmark stored");
            } else {
                const QString held = storedContent(bookmarkWhere(m_bookmarkStep.bookmark));
                if (held != m_bookmarkStep.expected) {
                    out << QStringLiteral("the bookmark stores %1, its tab's live state was %2")
                               .arg(held, m_bookmarkStep.expected);
                }
            }
        }
        if (m_bookmarkStep.opened) {
            const QString held = storedContent(bookmarkWhere(m_bookmarkStep.bookmark));
            CamerasView* view = current();
            const QString given = view ? contentOf(liveStateOf(view)) : QStringLiteral("no cameras tab");
            if (held != given) {
                out << QStringLiteral("the bookmark stores %1, opening it gives %2").arg(held, given);
            }
        }
        return out.join(QStringLiteral("; "));
    }

    // The cameras of the logged-in user's tabs as LIVE will show them: tab id, tile, channel.
    std::map<QUuid, std::map<int, std::string>> liveCameras()
    {
        std::map<QUuid, std::map<int, std::string>> out;
        for (int i = 0; i < views()->count(); ++i) {
            CamerasView* view = camerasView(views(), i);
            if (!view || view->isMonitor() || view->isAlarmViewState()) {
                continue;
            }
            std::map<int, std::string>& tiles = out[view->id()];
            for (const ViewCameraInfo& c : liveStateOf(view).cameras) {
                tiles[c.position] = boost::uuids::to_string(c.channel.id);
            }
        }
        return out;
    }

    // What the user's tabs hold before a step, for the rule that they keep it.
    void keepTabs()
    {
        m_kept[m_user] = liveCameras();
        m_release = Release();
    }

    // Rule: a camera leaves a tab only by the operator's hand: a step that places,
    // clears, opens a bookmark into or re-grids a tab may change it (a grid its tiles
    // past the new grid), deleting the recorder takes its cameras from all; nothing
    // else takes one away, whatever the recorder does meanwhile (slow to answer, away,
    // back) and whoever logs in and out.
    Finding checkKept()
    {
        if (m_release.all) {
            return QString();
        }
        QStringList out;
        const std::map<QUuid, std::map<int, std::string>>& before = m_kept[m_user];
        const std::map<QUuid, std::map<int, std::string>> now = liveCameras();
        for (const auto& tab : now) {
            const auto was = before.find(tab.first);
            if (was == before.end() || m_release.tabs.count(tab.first)) {
                continue;
            }
            for (const auto& tile : was->second) {
                if (tab.first == m_release.grid && tile.first >= m_release.from) {
                    continue;
                }
                const auto it = tab.second.find(tile.first);
                if (it == tab.second.end() || it->second != tile.second) {
                    out << QStringLiteral("tab %1: tile %2 held %3, now %4")
                               .arg(tab.first.toString())
                               .arg(tile.first)
                               .arg(QString::fromStdString(tile.second),
                                    it == tab.second.end() ? QStringLiteral("nothing")
                                                           : QString::fromStdString(it->second));
                }
            }
        }
        return out.join(QStringLiteral("; "));
    }

    // Rule: no camera rows of views that are gone.
    Finding checkOrphans()
    {
        const int orphans =
            inspect(QStringLiteral("SELECT count(*) FROM public.\"ViewCameras\" c WHERE NOT EXISTS "
                                                "(SELECT 1 FROM public.\"Views\" v WHERE v.id = c.\"ViewId\")"))
                .toInt();
        return orphans ? QStringLiteral("%1 orphan camera rows").arg(orphans) : QString();
    }

    // The recorder channels of the tiles a view's grid shows: under paging the page's,
    // of an expanded tile its own.
    std::set<int> shownChannels(CamerasView* view)
    {
        std::set<int> out;
        if (!view) {
            return out;
        }
        for (int i = view->visibleStart(); i < view->visibleStart() + view->visibleCount(); ++i) {
            const CameraPanel* t = view->cameraAt(i);
            if (t && !t->channel().id.is_nil() && t->channel().endpoint == endpoint()) {
                out.insert(static_cast<int>(t->channel().chan.index()));
            }
        }
        return out;
    }

    static QString listOf(const std::set<int>& channels)
    {
        QStringList out;
        for (int c : channels) {
            out << QString::number(c);
        }
        return QStringLiteral("{") + out.join(QLatin1Char(',')) + QStringLiteral("}");
    }

    // Rule: the streams the recorder serves are those of the current tab's tiles
    // (an export tab: its channels), and a live tab's tiles stream while the
    // recorder is there.
    Finding checkStream()
    {
        if (!m_sim) {
            return QString();
        }
        const std::vector<recsim::StreamEntry> previews = m_sim->Previews().Open();
        const std::vector<recsim::StreamEntry> plays = m_sim->RecordPlays().Open();
        // The second workstation's client streams what its own tabs show: its
        // connections are told by the ports they come from, read after the streams so
        // that each connection listed is there.
        const std::map<const void*, uint16_t> peers = m_sim->ConnectionPeerPorts();
        const std::set<uint16_t> theirs = secondProgramPorts();
        const auto window = [&](const recsim::StreamEntry& e) {
            const auto peer = peers.find(e.connection);
            return peer == peers.end() || !theirs.count(peer->second);
        };
        std::set<int> served;
        for (const recsim::StreamEntry& e : previews) {
            if (window(e)) {
                served.insert(e.channel);
            }
        }
        std::set<int> played;
        for (const recsim::StreamEntry& e : plays) {
            if (window(e)) {
                played.insert(e.channel);
            }
        }
        std::set<int> allowed;
        CamerasView* view = current();
        if (view) {
            allowed = shownChannels(view);
        } else if (auto* exportTab = qobject_cast<ExportView*>(views()->currentWidget())) {
            for (const ChannelInfo& c : exportTab->channels()) {
                if (c.endpoint == endpoint()) {
                    allowed.insert(static_cast<int>(c.chan.index()));
                }
            }
        }
        std::set<int> extra;
        for (int c : served) {
            if (!allowed.count(c)) {
                extra.insert(c);
            }
        }
        for (int c : played) {
            if (!allowed.count(c)) {
                extra.insert(c);
            }
        }
        if (!extra.empty()) {
            return QStringLiteral("channels %1 stream, the current tab shows %2 (live %3, played %4)")
                .arg(listOf(extra), listOf(allowed), listOf(served), listOf(played));
        }
        if (view && view->isLiveMode() && recorderReady()) {
            std::set<int> missing;
            for (int i = view->visibleStart(); i < view->visibleStart() + view->visibleCount(); ++i) {
                const CameraPanel* t = view->cameraAt(i);
                // A channel the user may not watch live stays dark, as it should.
                ChannelRecord record;
                const bool mayWatch = t && m_controller->userSession()->channelRecord(t->channel(), record) &&
                                      record.rightLive && !t->isAccessDenied();
                if (mayWatch && t->isLive() && !t->channel().id.is_nil() && t->channel().endpoint == endpoint() &&
                    !served.count(static_cast<int>(t->channel().chan.index()))) {
                    missing.insert(static_cast<int>(t->channel().chan.index()));
                }
            }
            if (!missing.empty()) {
                return QStringLiteral("the current live tab shows channels %1 that do not stream").arg(listOf(missing));
            }
        }
        return QString();
    }

    // Rule: the PTZ and fisheye panels show only for the selected tile of a live tab,
    // as the setting, the user's right and the camera's kind decide; while the kind is
    // not known (the logged-in recorder's channel report has not come since its
    // login), neither shows.
    Finding checkPanels()
    {
        LeftPanel* left = w().leftPanel();
        const bool ptzShown = !left->ptzPanel()->isHidden();
        const bool fisheyeShown = !left->fisheyePanel()->isHidden();
        bool wantPtz = false;
        bool wantFisheye = false;
        CamerasView* view = current();
        UserSession* session = m_controller->userSession().get();
        if (view && view->isLiveMode() && views()->isLiveView() && !view->isAlarmViewState()) {
            const CameraPanel* selected = view->selectedCamera();
            ChannelRecord record;
            // Of the selected tile's own recorder, whichever of the two it is.
            const std::string own = selected ? selected->channel().endpoint : std::string();
            const bool known = selected && !selected->channel().id.is_nil() && recorderHeld(own) &&
                               session->channelRecord(selected->channel(), record);
            const bool kindKnown = selected && (selected->channel().chan.has_fisheye() || !recorderLoggedIn(own));
            const bool offered = known && kindKnown && session->userRights().ptz &&
                                 session->setting(QStringLiteral("vs_show_ptz_panel")).toBool();
            const bool fisheye = known && selected->channel().chan.fisheye();
            wantPtz = offered && !fisheye;
            wantFisheye = offered && fisheye;
        }
        if (ptzShown != wantPtz || fisheyeShown != wantFisheye) {
            return QStringLiteral("PTZ panel %1, fisheye panel %2; the decision: %3, %4")
                .arg(ptzShown ? QStringLiteral("shown") : QStringLiteral("hidden"),
                     fisheyeShown ? QStringLiteral("shown") : QStringLiteral("hidden"),
                     wantPtz ? QStringLiteral("shown") : QStringLiteral("hidden"),
                     wantFisheye ? QStringLiteral("shown") : QStringLiteral("hidden"));
        }
        return QString();
    }

    // Rule: the play button, as the operator sees it, says "playing" only while
    // something can play.
    Finding checkControls() { return truth::playButtonBreach(w()); }

    // Rule: each tab's icon is the sign of its kind; the busy spinner turns only on an
    // export tab whose export runs (not on a live tab whose tiles play again after
    // their recorder came back).
    Finding checkSigns() { return truth::tabSignsBreach(w()); }

    // Rule: a playback tile shows a picture of the cursor's time, or "NO VIDEO" (on
    // black where its channel has no record then).
    Finding checkTime()
    {
        CamerasView* view = current();
        if (!view || !view->isPlaybackMode()) {
            return QString();
        }
        const QDateTime cursor = w().timeLinePanel()->currentPlaybackTime();
        if (!cursor.isValid()) {
            return QString();
        }
        const QDateTime cursorWall(cursor.date(), cursor.time(), Qt::UTC);
        const double speed = std::fabs(w().timeLinePanel()->control()->currentPlaybackSpeed());
        const qint64 tolerance = static_cast<qint64>(120 * std::max(1.0, speed));
        QStringList out;
        const int cells = std::min(view->shownLayout().cellsCount(), view->camerasCount());
        for (int i = 0; i < cells; ++i) {
            CameraPanel* t = view->cameraAt(i);
            if (!t || !t->isPlayback() || !t->isShowingVideo() || !t->existingIndicatorPanel()) {
                continue;
            }
            const CameraIndicatorPanel* panel = t->existingIndicatorPanel();
            const QString text = panel->form().timestampLabel->text();
            if (text == liveWord() || playbacktiles::behindASlowLink(playbacktiles::recorderOf(recorders(), t->channel()))) {
                continue;
            }
            const QDateTime shown = panel->shownDateTime();
            const QDateTime shownWall(shown.date(), shown.time(), Qt::UTC);
            if (!shown.isValid() || std::llabs(shownWall.secsTo(cursorWall)) > tolerance) {
                out << QStringLiteral("tile %1 shows %2 (\"%3\") at the cursor's %4")
                           .arg(i)
                           .arg(shown.toString(Qt::ISODate), text, cursor.toString(Qt::ISODate));
            }
        }
        // Where a tile's channel has no record at the cursor, "NO VIDEO" on black; where
        // it has one, its picture's own time at the cursor's (by the recorders' records).
        playbacktiles::Judging judging;
        judging.toleranceMs = 1000 * tolerance;
        judging.edgeMs = static_cast<qint64>(5000 * std::max(1.0, speed));
        const std::string byRecords = playbacktiles::playbackTilesShowTheCursorsTime(w(), recorders(), judging);
        if (!byRecords.empty()) {
            out << QString::fromStdString(byRecords);
        }
        return out.join(QStringLiteral("; "));
    }

    // Rule: in playback the timeline's lines are of channels the current tab shows,
    // and every bar drawn lies on one of those lines (none left of a line gone).
    Finding checkLines()
    {
        CamerasView* view = current();
        if (!view || !view->isPlaybackMode()) {
            return QString();
        }
        TimelineScene* scene = w().timeLinePanel()->view()->timelineScene();
        const std::set<ChannelFullId> shown = truth::shownTileChannels(view);
        QStringList out;
        for (int i = 0; i < scene->linesCount(); ++i) {
            if (!shown.count(scene->lineChannel(i))) {
                out << QStringLiteral("line %1 is of channel %2, which the tab does not show")
                           .arg(i)
                           .arg(QString::fromStdString(scene->lineChannel(i).second));
            }
        }
        int stray = 0;
        for (QGraphicsItem* item : scene->items()) {
            if (item->type() != TimelineDataItem::Type || !item->isVisible()) {
                continue;
            }
            const auto* row = dynamic_cast<const QGraphicsRectItem*>(item->parentItem());
            const int index = row ? static_cast<int>(row->rect().top() / Timeline::ROW_HEIGHT) : -1;
            if (index < 0 || index >= scene->linesCount() || !shown.count(scene->lineChannel(index))) {
                ++stray;
            }
        }
        if (stray > 0) {
            out << QStringLiteral("%1 bars off the lines of the %2 channels shown (%3 lines)")
                       .arg(stray)
                       .arg(shown.size())
                       .arg(scene->linesCount());
        }
        return out.join(QStringLiteral("; "));
    }

    // Rule: a tile of the live tab shown plays back, and its quick-replay icon (when
    // shown) is active, only while a quick replay runs on that tile; a replay runs on
    // a tile of the tab shown, and ends: none is longer than the longest span offered,
    // with ample room for a late recorder on a loaded machine.
    Finding checkReplay()
    {
        TimelineView* timeline = w().timeLinePanel()->view();
        const CameraPanel* replaying = timeline->isQuickPlaybackMode() ? timeline->quickPlaybackCamera() : nullptr;
        QStringList out;
        if (replaying != m_replayTile || !m_replayAge.isValid()) {
            m_replayTile = replaying;
            m_replayAge.start();
        }
        if (replaying) {
            CamerasView* view = current();
            if (!view || view->indexOfCamera(replaying) < 0) {
                out << QStringLiteral("a quick replay runs on a tile of a tab not shown");
            } else if (m_replayAge.elapsed() > kLongestReplayMs) {
                out << QStringLiteral("a quick replay has run for %1 s").arg(m_replayAge.elapsed() / 1000);
            }
        }
        if (CamerasView* view = current(); view && view->isLiveMode()) {
            const int i = views()->currentIndex();
            for (int j = 0; j < view->camerasCount(); ++j) {
                const CameraPanel* t = view->cameraAt(j);
                if (!t || t->channel().id.is_nil() || t == replaying) {
                    continue;
                }
                const CameraIndicatorPanel* panel = t->existingIndicatorPanel();
                const QPushButton* icon = panel ? panel->form().quickPlaybackButton : nullptr;
                const bool iconOn = icon && icon->isVisible() && icon->isChecked();
                if (t->isPlayback() || iconOn) {
                    out << QStringLiteral("live tab %1, tile %2: %3 with no quick replay on it")
                               .arg(i)
                               .arg(j)
                               .arg(t->isPlayback() ? QStringLiteral("plays back") : QStringLiteral("icon active"));
                }
            }
        }
        return out.join(QStringLiteral("; "));
    }

    // Rule: every user's stored recorder logins stay readable where they were stored
    // (a row reads with the key of the workstation that last saved it), and a row keeps
    // the name its own user gave it: what one user or workstation saves never makes
    // another's login unreadable or renames their recorder.
    Finding checkLogins()
    {
        QSqlQuery q(inspection());
        if (!q.exec(QStringLiteral("SELECT id, \"UserId\", name, pass FROM public.\"Devices\" ORDER BY id"))) {
            return QStringLiteral("the stored recorders cannot be read: ") + q.lastError().text();
        }
        QStringList out;
        // A row copied for another user as it is stored holds the very text of the row it
        // was copied from (each encryption draws its own IV), and reads with its key.
        std::map<QString, QString> keyOfText;
        while (q.next()) {
            const auto key = m_rowKeys.find(q.value(0).toInt());
            if (key != m_rowKeys.end() && !q.value(3).toString().isEmpty()) {
                keyOfText[q.value(3).toString()] = key->second;
            }
        }
        q.seek(QSql::BeforeFirstRow);
        while (q.next()) {
            const int row = q.value(0).toInt();
            const int user = q.value(1).toInt();
            const QString name = q.value(2).toString();
            const auto key = m_rowKeys.find(row);
            const auto copied = keyOfText.find(q.value(3).toString());
            const QString keyFile = key != m_rowKeys.end() ? key->second
                : copied != keyOfText.end()               ? copied->second
                                                          : m_ownKeyFile;
            bool ok = false;
            QString error;
            SecretCipher::setKeyFile(keyFile);
            SecretCipher::decrypt(q.value(3).toString(), &ok, &error);
            SecretCipher::setKeyFile(m_ownKeyFile);
            if (!ok) {
                out << QStringLiteral("user %1's recorder \"%2\" (row %3) does not read with %4: %5")
                           .arg(user)
                           .arg(name)
                           .arg(row)
                           .arg(keyFile == m_ownKeyFile ? QStringLiteral("this workstation's key")
                                                        : QStringLiteral("the second workstation's key"),
                                error);
            }
            const auto given = m_rowNames.find(row);
            if (given == m_rowNames.end()) {
                m_rowNames[row] = name;
            } else if (given->second != name) {
                out << QStringLiteral("user %1's recorder \"%2\" (row %3) is now named \"%4\"")
                           .arg(user)
                           .arg(given->second)
                           .arg(row)
                           .arg(name);
            }
        }
        return out.join(QStringLiteral("; "));
    }

    // Rule: nothing is stored of a recorder that is not: no tab holds a camera of a
    // recorder its user does not store (one deleted, or left at an address it moved
    // from), and no channel row outlives its recorder's.
    Finding checkGhosts()
    {
        QStringList out;
        const QString cameras =
            inspect(QStringLiteral("SELECT string_agg(v.\"Name\" || ':' || vc.viewpos || ' ' || vc.endpoint, ', ') "
                                   "FROM public.\"ViewCameras\" vc JOIN public.\"Views\" v ON v.id = vc.\"ViewId\" "
                                   "WHERE NOT v.\"IsBookmark\" AND NOT EXISTS (SELECT 1 FROM public.\"Devices\" d "
                                   "WHERE d.\"UserId\" = v.\"UserId\" AND d.\"Endpoint\" = vc.endpoint)"))
                .toString();
        if (!cameras.isEmpty()) {
            out << QStringLiteral("tabs store cameras of recorders their user does not store: ") + cameras;
        }
        const int channels =
            inspect(QStringLiteral("SELECT count(*) FROM public.\"Channels\" ch WHERE NOT EXISTS (SELECT 1 FROM "
                                   "public.\"Devices\" d WHERE d.id = ch.\"DeviceId\")"))
                .toInt();
        if (channels > 0) {
            out << QStringLiteral("%1 channel rows of recorders no longer stored").arg(channels);
        }
        return out.join(QStringLiteral("; "));
    }

    // ---- The day's turn and a new login, seen from the timeline

    // The recorder's midnight passes while the window stays as it is, with the calendar
    // shown (in playback or on an export tab): the recorder is started again half a
    // minute before its midnight, whose passing the step then waits for.
    bool passRecordersMidnight()
    {
        if (!m_sim || !w().timeLinePanel()->isOpen()) {
            return false;
        }
        if (!nearMidnight()) {
            return false;
        }
        const int64_t midnight = recsim::RecorderRecordDatabase::DayStart(m_sim->Now()) + 86400;
        if (!waitFor([&] { return m_sim && m_sim->Now() >= midnight + 2; }, 120000)) {
            m_stepFault = QStringLiteral("the recorder's clock stands at %1 two minutes after it was set half a "
                                         "minute before its midnight")
                              .arg(QDateTime::fromSecsSinceEpoch(m_sim ? m_sim->Now() : 0, Qt::UTC)
                                       .toString(Qt::ISODate));
        }
        m_dayTurn.midnightPassed = true;
        return true;
    }

    // A time typed past one recorder's clock where the other holds records: with the
    // timeline's lines on both recorders in playback on the larger one's today, the
    // small recorder's clock is first set apart unless it stands apart already (half a
    // minute before its midnight, as the step "midnight" does, or late in the larger
    // one's day, to six in the morning); then a time after the earlier clock, before the
    // later one, as far on as the number says, goes into the calendar's date and time.
    // The tiles of the recorder with the earlier clock have nothing there, and never
    // pull the cursor back to what they showed before.
    bool seekPastALaterClock(int minutes)
    {
        using recsim::RecorderRecordDatabase;
        CamerasView* view = current();
        std::map<const recsim::RecorderSimulator*, uint32_t> masks;
        if (!view || !view->isPlaybackMode() || !m_sim || !m_big) {
            return false;
        }
        if (!linesRecorders(masks) || masks.count(m_big.get()) == 0 || masks.count(m_sim.get()) == 0) {
            m_stepNote = QStringLiteral("the timeline's lines are not of both recorders, each answering");
            return false;
        }
        const QDateTime day = w().timeLinePanel()->view()->timelineScene()->currentDay();
        const int64_t dayStart = day.isValid() ? QDateTime(day.date(), QTime(0, 0), Qt::UTC).toSecsSinceEpoch() : 0;
        if (!day.isValid() || RecorderRecordDatabase::DayStart(m_big->Now()) != dayStart) {
            m_stepNote = QStringLiteral("the timeline shows another day than the larger recorder's today");
            return false;
        }
        if (std::llabs(m_sim->Now() - m_big->Now()) < 600) {
            const bool early = m_big->Now() - dayStart < 20 * 3600;
            if (!restartWithClockAt(early ? dayStart + 86400 - 30 : dayStart + 6 * 3600) || !m_sim) {
                return true;
            }
        }
        const int64_t earlier = std::min(m_sim->Now(), m_big->Now());
        const int64_t later = std::min(std::max(m_sim->Now(), m_big->Now()), dayStart + 86399);
        if (earlier < dayStart || later - earlier < 180) {
            m_stepNote = QStringLiteral("the recorders' clocks stand together on the day shown");
            return false;
        }
        const QDateTime at = QDateTime::fromSecsSinceEpoch(earlier + 60 + (60LL * minutes) % (later - earlier - 120),
                                                           Qt::UTC);
        CalendarPanel* calendar = w().timeLinePanel()->calendar();
        calendar->dateEdit()->setDate(at.date());
        calendar->timeEdit()->setTime(at.time());
        return true;
    }

    // The user logs out and in again in the running window, and turns to PLAYBACK.
    bool loginThenPlayback()
    {
        if (!relogin()) {
            ADD_FAILURE() << "user " << seat().name.toStdString() << " cannot log in again";
            return false;
        }
        // The day a start would open on, this computer's, read before PLAYBACK.
        m_dayTurn.loginDay = QDate::currentDate();
        m_dayTurn.loginPlayback = clickMenuButton("playbackButton");
        return true;
    }

    // Whether the timeline still waits for its lines' records, or for the tab state it
    // restores.
    bool timelineLoading()
    {
        TimeLinePanel* panel = w().timeLinePanel();
        return panel->view()->timelineScene()->isLoading(ChannelFullId()) || panel->view()->isRestorePending();
    }

    // Whether the recorders of the timeline's lines hold a record of their channels on
    // that day, all of them answering.
    bool linesHoldRecordsOn(const QDate& day)
    {
        std::map<const recsim::RecorderSimulator*, uint32_t> masks;
        if (!linesRecorders(masks)) {
            return false;
        }
        const int64_t dayStart = QDateTime(day, QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
        for (const auto& recorder : masks) {
            if (recorder.first->Records().DayHasRecords(recorder.second, dayStart, recorder.first->Now())) {
                return true;
            }
        }
        return false;
    }

    // The days of the month shown that the calendar marks as having records, for a finding.
    static QString markedDays(const CalendarPanel* calendar)
    {
        const CalendarWidgetEx* grid = calendar->calendarWidget();
        QStringList out;
        for (QDate day(grid->yearShown(), grid->monthShown(), 1); day.isValid() && day.month() == grid->monthShown();
             day = day.addDays(1)) {
            if (calendar->hasRecords(day)) {
                out << QString::number(day.day());
            }
        }
        return out.isEmpty() ? QStringLiteral("none") : out.join(QLatin1Char(','));
    }

    // A day clicked in the calendar's grid, its month turned to first, as an operator
    // does once the day shows as one with records: the calendar learns the record days
    // of the month shown a while after PLAYBACK, a login or a turn of the page, and a
    // click before that opens nothing. Done once the timeline and the date field show
    // the day. A day on which the lines' recorders hold no record, and which the
    // calendar does not mark, is clicked too: it opens nothing, and the grid goes back
    // to the day the timeline shows.
    bool openCalendarDay(const QDate& day)
    {
        TimeLinePanel* panel = w().timeLinePanel();
        CalendarPanel* calendar = panel->calendar();
        CalendarWidgetEx* grid = calendar->calendarWidget();
        TimelineScene* scene = panel->view()->timelineScene();
        if (grid->yearShown() != day.year() || grid->monthShown() != day.month()) {
            grid->setCurrentPage(day.year(), day.month());
        }
        // The lines and their records first: the lines tell whose days the calendar marks.
        waitFor([&] { return !timelineLoading(); }, 30000);
        if (scene->linesCount() == 0) {
            // No line, no day of records to show: the ruler stays on this computer's today
            // and the date field on the cursor's day, whatever the calendar still marks of
            // the lines of a tab left.
            m_stepNote = QStringLiteral("the timeline has no lines");
            return false;
        }
        if (!waitFor([&] { return calendar->hasRecords(day) || !linesHoldRecordsOn(day); }, 30000)) {
            m_stepFault = QStringLiteral("the lines' recorders hold records of %1, which the calendar does not mark "
                                         "after 30 s (it marks %2 of %3)")
                              .arg(day.toString(Qt::ISODate), markedDays(calendar),
                                   QDate(grid->yearShown(), grid->monthShown(), 1).toString(QStringLiteral("yyyy-MM")));
            return true;
        }
        const QDateTime dayBefore = scene->currentDay();
        const QDate fieldBefore = calendar->dateEdit()->date();
        const bool marked = calendar->hasRecords(day);
        if (!clickCalendarDay(grid, day)) {
            m_stepFault = QStringLiteral("the calendar shows no cell of %1 to click").arg(day.toString(Qt::ISODate));
            return true;
        }
        const auto dayText = [](const QDateTime& d) {
            return d.isValid() ? d.date().toString(Qt::ISODate) : QStringLiteral("no day");
        };
        if (!marked) {
            QCoreApplication::processEvents();
            if (scene->currentDay() != dayBefore || calendar->dateEdit()->date() != fieldBefore ||
                grid->selectedDate() != fieldBefore) {
                m_stepFault = QStringLiteral("%1 clicked, which the calendar does not mark and on which the lines' "
                                             "recorders hold no record: the timeline shows %2 (before %3), the date "
                                             "field %4 (before %5), the grid selects %6")
                                  .arg(day.toString(Qt::ISODate), dayText(scene->currentDay()), dayText(dayBefore),
                                       calendar->dateEdit()->date().toString(Qt::ISODate),
                                       fieldBefore.toString(Qt::ISODate), grid->selectedDate().toString(Qt::ISODate));
            }
            return true;
        }
        const auto shows = [&] {
            return scene->currentDay().date() == day && calendar->dateEdit()->date() == day;
        };
        if (!waitFor(shows, 30000)) {
            m_stepFault = QStringLiteral("%1 clicked in the calendar, which marks it: after 30 s the timeline shows "
                                         "%2, the date field %3 (before %4; %5 lines%6%7, the selection %8)")
                              .arg(day.toString(Qt::ISODate), dayText(scene->currentDay()),
                                   calendar->dateEdit()->date().toString(Qt::ISODate), dayText(dayBefore))
                              .arg(scene->linesCount())
                              .arg(timelineLoading() ? QStringLiteral(", loading") : QString(),
                                   panel->view()->isRestorePending() ? QStringLiteral(", a restore pending")
                                                                     : QString(),
                                   panel->view()->isSelectionEnabled() ? QStringLiteral("enabled")
                                                                       : QStringLiteral("disabled"));
        }
        return true;
    }

    // The recorders of the timeline's lines, and each one's channels on them, while every
    // one of them answers; false when one does not (its days cannot be judged then).
    bool linesRecorders(std::map<const recsim::RecorderSimulator*, uint32_t>& masks)
    {
        TimelineScene* scene = w().timeLinePanel()->view()->timelineScene();
        for (int i = 0; i < scene->linesCount(); ++i) {
            const ChannelInfo channel = QuorelApplication::client()->GetChannelById(scene->lineChannel(i));
            const recsim::RecorderSimulator* recorder = playbacktiles::recorderOf(recorders(), channel);
            const int index = static_cast<int>(channel.chan.index());
            if (channel.id.is_nil() || !recorder || !playbacktiles::recorderAnswers(recorder, channel) || index >= 32) {
                return false;
            }
            masks[recorder] |= 1u << index;
        }
        return true;
    }

    // Rule: once a recorder's midnight has passed with the calendar shown, the calendar
    // marks, in the month it shows, the days on which the timeline's channels have
    // records on their recorders now: their new day, and no longer a day whose records
    // the recorder has let go.
    Finding checkCalendarDays()
    {
        TimeLinePanel* panel = w().timeLinePanel();
        std::map<const recsim::RecorderSimulator*, uint32_t> masks;
        if (!m_dayTurn.midnightPassed || !panel->isOpen() || !linesRecorders(masks) || masks.empty()) {
            return QString();
        }
        const CalendarPanel* calendar = panel->calendar();
        const QDate first(calendar->calendarWidget()->yearShown(), calendar->calendarWidget()->monthShown(), 1);
        QStringList wrong;
        for (QDate day = first; day.month() == first.month(); day = day.addDays(1)) {
            const int64_t dayStart = QDateTime(day, QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
            bool held = false;
            for (const auto& recorder : masks) {
                held = held || recorder.first->Records().DayHasRecords(recorder.second, dayStart, recorder.first->Now());
            }
            if (held != calendar->hasRecords(day)) {
                wrong << day.toString(Qt::ISODate) + (held ? QStringLiteral(" unmarked") : QStringLiteral(" marked"));
            }
        }
        if (wrong.isEmpty()) {
            return QString();
        }
        return QStringLiteral("past the recorder's midnight (its clock at %1) the calendar shows ")
                   .arg(QDateTime::fromSecsSinceEpoch(m_sim ? m_sim->Now() : 0, Qt::UTC).toString(Qt::ISODate)) +
               wrong.join(QStringLiteral(", "));
    }

    // Rule: PLAYBACK after a new login opens as after a start: once the lines' records are
    // in, the cursor stands on the day of the latest record the lines' recorders hold of
    // their channels, no earlier than five minutes before it (the day's first record where
    // that comes later), whatever day the window showed before. A start opens on this
    // computer's today: a recorder whose clock runs past its midnight ahead of this
    // computer's holds later records, on a day no start opens, so the records judged are
    // those up to the end of this computer's day.
    Finding checkLoginCursor()
    {
        CamerasView* view = current();
        std::map<const recsim::RecorderSimulator*, uint32_t> masks;
        if (!m_dayTurn.loginPlayback || !view || !view->isPlaybackMode() || !linesRecorders(masks) || masks.empty()) {
            return QString();
        }
        TimeLinePanel* panel = w().timeLinePanel();
        TimelineScene* scene = panel->view()->timelineScene();
        if (scene->isLoading(ChannelFullId()) || panel->view()->isRestorePending()) {
            return QStringLiteral("the timeline still waits for its lines' records");
        }
        const int64_t until = QDateTime(m_dayTurn.loginDay.addDays(1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch() - 1;
        std::vector<playbacktiles::LatestHeld> held;
        int64_t latest = 0;
        for (const auto& recorder : masks) {
            held.push_back(playbacktiles::latestHeld(*recorder.first, recorder.second, until));
            latest = std::max(latest, held.back().end);
        }
        if (latest == 0) {
            return QString();
        }
        const int64_t dayStart = recsim::RecorderRecordDatabase::DayStart(latest);
        int64_t first = latest;
        for (const playbacktiles::LatestHeld& one : held) {
            if (one.end != 0 && recsim::RecorderRecordDatabase::DayStart(one.end) == dayStart) {
                first = std::min(first, one.dayFirst);
            }
        }
        const int64_t expected = std::max(first, latest - 300);
        const QDateTime cursor = panel->currentPlaybackTime();
        const int64_t at = QDateTime(cursor.date(), cursor.time(), Qt::UTC).toSecsSinceEpoch();
        if (cursor.isValid() && recsim::RecorderRecordDatabase::DayStart(at) == dayStart &&
            at >= expected - kLoginCursorSlackS) {
            return QString();
        }
        const auto wall = [](int64_t t) { return QDateTime::fromSecsSinceEpoch(t, Qt::UTC).toString(Qt::ISODate); };
        return QStringLiteral("after a new login PLAYBACK shows %1 with the cursor %2; the latest record of the "
                              "lines' cameras on their recorders ends at %3")
            .arg(scene->currentDay().isValid() ? scene->currentDay().date().toString(Qt::ISODate)
                                               : QStringLiteral("no day"),
                 cursor.isValid() ? QStringLiteral("at ") + cursor.toString(Qt::ISODate) : QStringLiteral("nowhere"),
                 wall(latest));
    }

    // How far behind the latest record's time less five minutes the cursor may stand:
    // the recorder records on between the lines' records coming and the rule's look,
    // which a loaded machine draws out.
    static constexpr int64_t kLoginCursorSlackS = 60;

    // What the step just run did to the day or the login, for the rules that judge it.
    struct DayTurn
    {
        bool midnightPassed = false;
        bool loginPlayback = false;
        QDate loginDay;
    };
    DayTurn m_dayTurn;

    // How long a picture watched stands before the operator takes it that its play has
    // nothing more to show.
    static constexpr qint64 kWatchStillMs = 5000;

    // The picture a tile shows, once it is one of its own stream: for a playback tile, of
    // the record play it has open for the position asked last. Invalid while that ask
    // is still on its way to the recorders (a picture then is of the play it replaces),
    // while no record play is open, and while the player still shows a picture from
    // before its record play began, of another day or of a second before the one asked.
    static QDateTime ownPicture(CameraPanel* t)
    {
        const QDateTime shown = t->isShowingVideo() ? t->currentTime() : QDateTime();
        if (!shown.isValid() || !t->isPlayback()) {
            return shown;
        }
        const boost::shared_ptr<RsClientPlaybackService> service = QuorelApplication::client()->GetPlaybackService();
        const boost::shared_ptr<CameraConnection> connection = t->connection();
        if (!service || !connection || !connection->sink()) {
            return QDateTime();
        }
        const RsClientPlaybackService::State state = service->GetState();
        const auto source = boost::dynamic_pointer_cast<RsClientStreamSource>(connection->sink()->GetVideoSource());
        const auto stream =
            source ? boost::dynamic_pointer_cast<RsNetPlaybackStreamSource>(source->GetPlayerStream()) : nullptr;
        const RsPlaybackManager::PlaybackSourcePtr record =
            stream ? RsPlaybackManager::Instance().FindSource(stream->GetId()) : nullptr;
        if (state.changed || state.sending || !record || record->GetHandle() == 0) {
            return QDateTime();
        }
        const SdkDateTime b = record->GetBeginTime();
        const QDateTime begin(QDate(b.year, b.month, b.day), QTime(b.hour, b.minute, b.second), Qt::UTC);
        return shown >= begin && shown.date() == begin.date() ? shown : QDateTime();
    }

    // ---- A pause, seen on the tiles

    // How far a paused tile may stand from the picture it showed at the press: a picture
    // or two at any speed, and the stamp's refresh.
    static constexpr qint64 kPauseHoldMs = 500;
    // A tile stands once its stamp has kept its time for this long, several of the
    // stamp's refreshes and of the playback's 200 ms cycles...
    static constexpr qint64 kStandMs = 1000;
    // ...and it has come to stand within this time of the press: a pause takes effect
    // within a couple of cycles, and room is left for a loaded machine.
    static constexpr qint64 kSettleMs = 5000;
    // How near the edge of its record a picture may be for its tile to say "NO VIDEO"
    // after a pause instead.
    static constexpr qint64 kEdgeMs = 2000;

    // What a pause step saw: each tile of the tab that showed a picture of a recorder
    // that answers, the time of that picture just before the press, and whether and on
    // what it came to stand within the settling time (a picture, or none).
    struct PauseStep
    {
        struct Tile
        {
            QPointer<CameraPanel> tile;
            int index = 0;
            QDateTime before;
            bool settled = false;
            QDateTime stood;
        };
        std::vector<Tile> tiles;
        bool taken = false;
    };
    PauseStep m_pauseStep;

    // The picture time the tile's stamp shows, as the operator reads it, to the tenth:
    // invalid while it shows none ("NO VIDEO", "SYNCING...", nothing).
    QDateTime stampedPicture(const CameraPanel* tile) const
    {
        const CameraIndicatorPanel* overlay = tile ? tile->existingIndicatorPanel() : nullptr;
        if (!overlay || !tile->isShowingVideo()) {
            return QDateTime();
        }
        const QString stamp = overlay->form().timestampLabel->text();
        if (stamp.isEmpty() || stamp == liveWord() ||
            stamp == QCoreApplication::translate("CameraIndicatorPanel", "SYNCING...")) {
            return QDateTime();
        }
        // The stamp keeps its tenth as a count of milliseconds, for its text.
        const QDateTime kept = overlay->shownDateTime();
        const int msec = kept.time().msec();
        return kept.addMSecs(msec % 10 * 100 - msec);
    }

    // Whether the tile's recorder answers it now, over a link that carries its answers
    // as they come: otherwise its picture may wait, whatever the client does.
    bool tileAnswered(const CameraPanel* tile) const
    {
        const recsim::RecorderSimulator* recorder = playbacktiles::recorderOf(recorders(), tile->channel());
        return playbacktiles::recorderAnswers(recorder, tile->channel()) && !playbacktiles::behindASlowLink(recorder);
    }

    // Just before the pause button is pressed: the picture each tile shows.
    void notePicturesBeforePause()
    {
        m_pauseStep = PauseStep();
        m_pauseStep.taken = true;
        CamerasView* view = current();
        if (!view || !view->isPlaybackMode()) {
            return;
        }
        for (int i = view->visibleStart(); i < view->visibleStart() + view->visibleCount(); ++i) {
            CameraPanel* t = view->cameraAt(i);
            if (!t || !t->isAssigned() || !t->isPlayback() || !stampedPicture(t).isValid() || !tileAnswered(t)) {
                continue;
            }
            // The picture on show now, not the stamp's reading of a refresh ago.
            const QDateTime shown = t->currentTime();
            if (shown.isValid()) {
                m_pauseStep.tiles.push_back({QPointer<CameraPanel>(t), i, shown, false, QDateTime()});
            }
        }
    }

    // After the press, as the operator looks: until each tile's stamp has kept its
    // picture (or its word for none) for a while, or the settling time has passed.
    void watchTilesComeToStand()
    {
        QElapsedTimer sincePress;
        sincePress.start();
        struct Seen
        {
            QDateTime picture;
            qint64 sinceMs = 0;
        };
        std::vector<Seen> seen(m_pauseStep.tiles.size());
        for (size_t i = 0; i < seen.size(); ++i) {
            seen[i].picture = m_pauseStep.tiles[i].before;
        }
        waitFor(
            [&] {
                bool all = true;
                for (size_t i = 0; i < m_pauseStep.tiles.size(); ++i) {
                    PauseStep::Tile& entry = m_pauseStep.tiles[i];
                    if (entry.settled || !entry.tile) {
                        continue;
                    }
                    const QDateTime picture = stampedPicture(entry.tile);
                    if (picture != seen[i].picture) {
                        seen[i] = Seen{picture, sincePress.elapsed()};
                    } else if (sincePress.elapsed() - seen[i].sinceMs >= kStandMs) {
                        entry.settled = true;
                        entry.stood = picture;
                        continue;
                    }
                    all = false;
                }
                return all;
            },
            static_cast<int>(kSettleMs));
    }

    // Rule: after a pause, each tile stands within half a second of the picture it
    // showed before the press: it came to stand there within the settling time, and
    // it still shows that picture. Only a picture at the edge of its record (a gap's,
    // or the recorder's now) may give way to "NO VIDEO" meanwhile, as the tile may
    // stand either side there.
    Finding checkPause()
    {
        if (!m_pauseStep.taken) {
            return QString();
        }
        const auto text = [](const QDateTime& t) { return t.toString(QStringLiteral("HH:mm:ss.zzz")); };
        const auto near = [](const QDateTime& a, const QDateTime& b) {
            const QDateTime wallA(a.date(), a.time(), Qt::UTC);
            const QDateTime wallB(b.date(), b.time(), Qt::UTC);
            return std::llabs(wallA.msecsTo(wallB)) <= kPauseHoldMs;
        };
        QStringList out;
        for (const PauseStep::Tile& entry : m_pauseStep.tiles) {
            CameraPanel* t = entry.tile;
            // A tile taken away, or whose recorder went away meanwhile, is another rule's.
            if (!t || !t->isVisible() || !t->isPlayback() || !tileAnswered(t)) {
                continue;
            }
            const QString name = QStringLiteral("tile %1 (%2)").arg(entry.index).arg(t->channelName());
            const QDateTime now = stampedPicture(t);
            const auto shows = [&](const QDateTime& picture) {
                return picture.isValid() ? text(picture) : QStringLiteral("no picture");
            };
            const recsim::RecorderSimulator* recorder = playbacktiles::recorderOf(recorders(), t->channel());
            const bool edge = recorder == nullptr || playbacktiles::heldAt(*recorder, t->channel(), entry.before,
                                                                           kEdgeMs) != playbacktiles::Held::Record;
            const auto stands = [&](const QDateTime& picture) {
                return picture.isValid() ? near(picture, entry.before) : edge;
            };
            if (!entry.settled) {
                out << QStringLiteral("%1 showed %2 at the pause and had not come to stand %3 s after it (at %4)")
                           .arg(name, text(entry.before))
                           .arg(kSettleMs / 1000)
                           .arg(shows(now));
            } else if (!stands(entry.stood)) {
                out << QStringLiteral("%1 showed %2 at the pause and came to stand on %3")
                           .arg(name, text(entry.before), shows(entry.stood));
            } else if (!stands(now)) {
                out << QStringLiteral("%1 showed %2 at the pause and shows %3 now")
                           .arg(name, text(entry.before), shows(now));
            }
        }
        return out.join(QStringLiteral("; "));
    }

    Finding check(const QString& name)
    {
        if (name == QLatin1String("store")) {
            return checkStore();
        }
        if (name == QLatin1String("kept")) {
            return checkKept();
        }
        if (name == QLatin1String("orphans")) {
            return checkOrphans();
        }
        if (name == QLatin1String("stream")) {
            const Finding stray = strayRecorderBreach();
            return stray.isEmpty() ? checkStream() : stray;
        }
        if (name == QLatin1String("panels")) {
            return checkPanels();
        }
        if (name == QLatin1String("controls")) {
            return checkControls();
        }
        if (name == QLatin1String("time")) {
            return checkTime();
        }
        if (name == QLatin1String("signs")) {
            return checkSigns();
        }
        if (name == QLatin1String("lines")) {
            return checkLines();
        }
        if (name == QLatin1String("replay")) {
            return checkReplay();
        }
        if (name == QLatin1String("logins")) {
            return checkLogins();
        }
        if (name == QLatin1String("ghosts")) {
            return checkGhosts();
        }
        if (name == QLatin1String("calendar-days")) {
            return checkCalendarDays();
        }
        if (name == QLatin1String("login-cursor")) {
            return checkLoginCursor();
        }
        if (name == QLatin1String("pause")) {
            return checkPause();
        }
        if (name == QLatin1String("painted-bars")) {
            // Rule, on the screen: the timeline paints bars on the rows of its listed
            // lines only (none left over from lines gone), in playback and on an export
            // tab.
            CamerasView* view = current();
            const bool exporting = qobject_cast<ExportView*>(views()->currentWidget()) != nullptr;
            if (!exporting && (!view || !view->isPlaybackMode())) {
                return QString();
            }
            return screentruth::timelineBarsBreach(w());
        }
        if (name == QLatin1String("ruler")) {
            // Rule, on the screen: the ruler names the day the timeline shows (or a day
            // beside it, in its margins) and the cursor stands where its time lies.
            return screentruth::timelineRulerBreach(w());
        }
        if (name == QLatin1String("replay-icon")) {
            // Rule, on the screen: a live tile's quick-replay icon is drawn checked only
            // while its replay runs.
            return screentruth::replayIconBreach(w());
        }
        if (name == QLatin1String("tile-times")) {
            // Rule, on the screen: each playback tile shows the cursor's time, or "NO
            // VIDEO" on black where its recorder holds no record then (or nothing yet,
            // while its recorder cannot answer or it waits for its picture); each live
            // tile keeps its recorder's time while an export runs.
            CamerasView* view = current();
            if (view && !view->isPlaybackMode()) {
                return liveTileTimesBreach();
            }
            if (!view || !view->isPlaybackMode()) {
                return QString();
            }
            const double speed = std::fabs(w().timeLinePanel()->control()->currentPlaybackSpeed());
            const playbacktiles::Recorders held = recorders();
            return screentruth::playbackTileTimesBreach(w(), static_cast<qint64>(120000 * std::max(1.0, speed)), true,
                                                        &held);
        }
        if (name == QLatin1String("exports")) {
            return checkExports();
        }
        if (name == QLatin1String("export-form")) {
            return checkExportForm();
        }
        if (name == QLatin1String("labels")) {
            // Rule: each tile names its camera as the operator named it (else as its
            // recorder does).
            return truth::tileLabelsBreach(w(), *m_controller->userSession());
        }
        ADD_FAILURE() << "unknown checker " << name.toStdString();
        return QString();
    }

    // The rule as it stands once the window has settled: checked again and again
    // until it holds or the deadline passes; the last finding.
    Finding settledCheck(const QString& name, int deadlineMs)
    {
        Finding finding;
        QElapsedTimer timer;
        timer.start();
        while (true) {
            finding = check(name);
            if (finding.isEmpty() || timer.elapsed() > deadlineMs) {
                return finding;
            }
            const qint64 until = timer.elapsed() + 100;
            while (timer.elapsed() < until) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                QThread::msleep(2);
            }
        }
    }

    // Whether the tiles the current tab shows have come to rest: none still on its way
    // to a picture (pending, connecting, buffering). A recorder that has taken the login
    // and has yet to tell the account's rights holds them for as long as it likes: the
    // operator goes on meanwhile, and the next step lands while the channels wait.
    bool tilesAtRest()
    {
        CamerasView* view = current();
        if (!view || QuorelApplication::client()->IsUserRightsPending(endpoint())) {
            return true;
        }
        for (int i = view->visibleStart(); i < view->visibleStart() + view->visibleCount(); ++i) {
            const CameraPanel* t = view->cameraAt(i);
            if (t && (t->isPending() || t->isConnecting() || t->isBuffering())) {
                return false;
            }
        }
        return true;
    }

    // ---- Walks

    struct Options
    {
        QStringList checkers;
        int deadlineMs = 30000;       // how long a rule may take to hold again after a step
        int restMs = 10000;           // how long the tiles may take to come to rest after a step
        bool verbose = false;
        bool showSkipped = false;     // each step that does not apply is printed (fixed walks)
    };

    // What the step last run saw: why it did not apply, where it tells; what it saw
    // instead of what it names, where its doing did not come (a fault of the walk).
    QString m_stepNote;
    QString m_stepFault;

    // Runs the steps in a fresh world, checking after each; the first breach. Steps
    // that do not apply are skipped and dropped from `ran` (when given).
    Failure replay(const Steps& steps, const Options& options, Steps* ran = nullptr)
    {
        Failure failure;
        // A question or menu that no step expects is answered "no" rather than left
        // waiting for a hand; the steps that expect one answer it themselves.
        ModalRunner::ScopedDialogHook refuse([&](QDialog& d) {
            m_unexpected << d.objectName() + QLatin1Char(' ') + d.windowTitle();
            d.reject();
            return 0;
        });
        ModalRunner::ScopedMenuHook noMenu([](QMenu&, const QPoint&) -> QAction* { return nullptr; });
        if (!beginWorld()) {
            failure.step = 0;
            failure.checker = QStringLiteral("world");
            failure.finding = QStringLiteral("the world does not start");
            return failure;
        }
        for (int i = 0; i < steps.size(); ++i) {
            const bool applied = runStep(steps.at(i));
            const std::string note = m_stepNote.isEmpty() ? std::string() : ": " + m_stepNote.toStdString();
            if (options.verbose || (!applied && options.showSkipped)) {
                std::cout << "  step " << i << ": " << steps.at(i).toStdString()
                          << (applied ? "" : " (does not apply" + note + ")") << std::endl;
            }
            if (!m_stepFault.isEmpty()) {
                // The step that broke the rule is one of those that ran: a shorter walk
                // must take it too.
                if (ran) {
                    *ran << steps.at(i);
                }
                failure.step = i;
                failure.checker = QStringLiteral("step");
                failure.finding = m_stepFault;
                return failure;
            }
            if (!applied) {
                continue;
            }
            if (ran) {
                *ran << steps.at(i);
            }
            // As an operator looks before the next step: the tiles get the time to come
            // to rest (a tile that never does is the rules' business, not a failure here).
            waitFor([&] { return tilesAtRest(); }, options.restMs);
            for (const QString& name : options.checkers) {
                const Finding finding = settledCheck(name, options.deadlineMs);
                if (!finding.isEmpty()) {
                    failure.step = i;
                    failure.checker = name;
                    failure.finding = finding;
                    if (!m_secondProgramPath.isEmpty()) {
                        std::cout << secondProgramReport().toStdString() << std::endl;
                    }
                    return failure;
                }
            }
        }
        return failure;
    }

    // The shortest list found that still breaks the same rule: from the steps that ran
    // up to the breach, each step dropped while the breach stays. Bounded by time.
    Steps shrink(Steps steps, const Failure& found, const Options& options, qint64 budgetMs)
    {
        QElapsedTimer timer;
        timer.start();
        Options one = options;
        // The step rule is no checker: every replay keeps it.
        one.checkers = found.checker == QLatin1String("step") ? QStringList() : QStringList{found.checker};
        for (int i = steps.size() - 1; i >= 0 && timer.elapsed() < budgetMs; --i) {
            Steps candidate = steps;
            candidate.removeAt(i);
            if (candidate.isEmpty()) {
                continue;
            }
            const Failure again = replay(candidate, one);
            if (again.failed() && again.checker == found.checker) {
                steps = candidate.mid(0, again.step + 1);
                i = std::min(i, static_cast<int>(steps.size()));
            }
        }
        return steps;
    }

    static QString quoted(const Steps& steps)
    {
        QStringList out;
        for (const QString& s : steps) {
            out << QStringLiteral("\"%1\"").arg(s);
        }
        return QStringLiteral("{") + out.join(QStringLiteral(", ")) + QStringLiteral("}");
    }

    std::unique_ptr<recsim::RecorderSimulator> m_sim;
    recsim::Config m_config;
    StoredRecorder m_stored;  // the admin's
    std::vector<ChannelInfo> m_channels;
    Seat m_seats[2];
    int m_user = 0;  // the seat logged in
    bool m_reportsHeld = false;  // the recorder holds back its channel reports
    bool m_slowAnswers = false;  // the recorder answers its login and queries late
    // The tile a quick replay was last seen on, and since when.
    const CameraPanel* m_replayTile = nullptr;
    QElapsedTimer m_replayAge;
    std::unique_ptr<QTemporaryDir> m_exportDir;
    // The export last started: its tab, the files the folder held before it, and whether
    // its result is still to be read.
    struct ExportWatch
    {
        QPointer<ExportView> tab;
        QSet<QString> before;
        bool open = false;
    };
    ExportWatch m_exportWatch;
    // The last visit to another tab with an interval typed across days in the export
    // form: the interval typed, what the form showed otherwise meanwhile, what it showed
    // at Start, and the files the folder held before that Start.
    struct FormVisit
    {
        QPointer<ExportView> tab;
        QDateTime from;
        QDateTime to;
        QString typed;
        QStringList seen;
        QString atStart;
        QSet<QString> before;
        bool open = false;
    };
    FormVisit m_formVisit;
    // The larger recorder (the admin's), what it is told, and the client's view of its
    // channels.
    std::unique_ptr<recsim::RecorderSimulator> m_big;
    recsim::Config m_bigConfig;
    StoredRecorder m_bigStored;
    std::vector<ChannelInfo> m_bigChannels;
    bool m_bigLate = false;       // answers everything late, its login first
    bool m_bigFewer = false;      // came back reporting fewer channels
    bool m_bigRefuses = false;    // refuses the stored login (its password changed)
    bool m_bigWire = false;       // sends downloads at the speed of the wire
    bool m_bigSlowLink = false;   // behind a slow link
    bool m_bigInClient = true;
    // The second workstation's key folder, this one's key file, the key each device row
    // was last saved with (this workstation's where not named), the names the rows were
    // given, and the name the second workstation gave its user's recorder.
    std::unique_ptr<QTemporaryDir> m_keyDir;
    QString m_ownKeyFile;
    std::map<int, QString> m_rowKeys;
    std::map<int, QString> m_rowNames;
    QString m_secondWorkstationName;
    // The second workstation's client program (the built one under a name of its own)
    // while it runs.
    QString m_secondProgramPath;
    std::unique_ptr<WorkstationProcess> m_secondProgram;
    // The export folder's pace while it writes slowly.
    std::shared_ptr<PacedWriteGate> m_slowFolder;

    // What the step may take from the tabs: every camera, the tabs named, or the tiles of
    // one tab from a position on.
    struct Release
    {
        bool all = false;
        std::set<QUuid> tabs;
        QUuid grid;
        int from = std::numeric_limits<int>::max();
    };
    Release m_release;
    std::map<int, std::map<QUuid, std::map<int, std::string>>> m_kept;  // by seat
    int m_names = 0;
    QStringList m_unexpected;  // dialogs no step expected, for the record

    // What the step just run did with a bookmark, for the store rule to compare.
    struct BookmarkStep
    {
        QUuid bookmark;
        bool saved = false;      // saved from a tab whose live state was `expected`
        QString expected;
        bool opened = false;     // opened into the current tab
    };
    BookmarkStep m_bookmarkStep;
};

}  // namespace walk
