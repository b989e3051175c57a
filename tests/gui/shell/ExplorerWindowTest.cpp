// The explorer of the main window as an operator who is not the administrator meets
// it: the recorders they add themselves, the cameras they rename there, and what those
// names become on the tiles and in the export's file names. Simulated recorders on
// loopback and the test database; offscreen.

#include "CameraIndicatorPanel.h"
#include "CameraPanel.h"
#include "CamerasView.h"
#include "DeviceConnectionsDialog.h"
#include "DeviceConnectionsEditDialog.h"
#include "DeviceConnectionsModel.h"
#include "ExplorerItem.h"
#include "ExplorerModel.h"
#include "ExplorerPanel.h"
#include "ExplorerSortingProxy.h"
#include "ExportView.h"
#include "MimeHelper.h"
#include "RecorderSimulator.h"
#include "TileLabelChecks.h"
#include "TimeLinePanel.h"
#include "TimelineScene.h"
#include "TimelineView.h"
#include "Types.h"
#include "WindowTestSupport.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QStandardItem>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <cstdio>
#include <memory>
#include <vector>

using namespace ExplorerItem;

namespace {

const QString kOperator = QStringLiteral("anna");
const QString kOperatorPassword = QStringLiteral("anna-pw");

template <typename T>
T* child(QObject* parent, const char* name)
{
    T* found = parent->findChild<T*>(QLatin1String(name));
    EXPECT_NE(nullptr, found) << name;
    return found;
}

class ExplorerWindowTest : public WindowTest
{
protected:
    void TearDown() override
    {
        WindowTest::TearDown();
        m_sims.clear();
    }

    // A recorder of four cameras named "Camera 01" to "Camera 04", a device of its own.
    recsim::RecorderSimulator& startRecorder(int number)
    {
        recsim::Config config = recsim::Config::Make(4, kRecorderLogin, kRecorderPassword);
        char mac[32];
        std::snprintf(mac, sizeof mac, "%s-5A-10-%02X", recsim::kVendorMacPrefix, number);
        config.mac = mac;
        m_sims.emplace_back(new recsim::RecorderSimulator(config));
        EXPECT_TRUE(m_sims.back()->Start());
        return *m_sims.back();
    }

    // The recorder added as the device dialog adds it once the recorder has answered
    // its check.
    static void addRecorder(const recsim::RecorderSimulator& sim, const std::string& name)
    {
        QuorelApplication::client()->AddServer(ServerConnectionInfoEx("127.0.0.1", sim.Port(), std::string(),
                                                                      std::string(), name, kRecorderLogin,
                                                                      kRecorderPassword, 0, CONNECTION_METHOD_IP));
    }

    static ExplorerModel* tree(MainWindow& w) { return w.explorerPanel()->model(); }

    static QStandardItem* serverItem(MainWindow& w, const std::string& endpoint)
    {
        ExplorerModel* model = tree(w);
        for (int row = 0; row < model->rowCount(); ++row) {
            QStandardItem* item = model->item(row);
            if (item->data(ROLE_KIND).toInt() == Server &&
                item->data(ROLE_DATA).value<ServerInfo>().GetEndpoint() == endpoint) {
                return item;
            }
        }
        return nullptr;
    }

    // The item of the recorder's camera of that number, or null.
    static QStandardItem* cameraItem(MainWindow& w, const recsim::RecorderSimulator& sim, int number)
    {
        QStandardItem* server = serverItem(w, sim.Endpoint());
        for (int row = 0; server && row < server->rowCount(); ++row) {
            QStandardItem* item = server->child(row);
            if (item->data(ROLE_DATA).value<ChannelInfo>().chan.index() == static_cast<uint32_t>(number)) {
                return item;
            }
        }
        return nullptr;
    }

    // The recorder shows in the tree, logged in, with its four cameras.
    static bool showsAllCameras(MainWindow& w, const recsim::RecorderSimulator& sim)
    {
        QStandardItem* server = serverItem(w, sim.Endpoint());
        return server && server->data(ROLE_DATA).value<ServerInfo>().IsLoggedIn() && server->rowCount() == 4;
    }

    // What the tree shows, for the failure messages.
    static std::string treeText(MainWindow& w)
    {
        QStringList lines;
        ExplorerModel* model = tree(w);
        for (int row = 0; row < model->rowCount(); ++row) {
            QStandardItem* item = model->item(row);
            if (item->data(ROLE_KIND).toInt() == Server) {
                lines << QStringLiteral("%1 (%2 cameras)").arg(item->text()).arg(item->rowCount());
            }
        }
        return lines.isEmpty() ? std::string("no recorder in the tree") : lines.join(QStringLiteral(", ")).toStdString();
    }

    // A double click on the camera in the tree, which puts it on a tile of the live tab.
    static void doubleClick(MainWindow& w, QStandardItem* camera)
    {
        ExplorerPanel* panel = w.explorerPanel();
        panel->treeView()->expandAll();
        panel->doDoubleClick(panel->proxy()->mapFromSource(camera->index()));
    }

    static bool onATile(MainWindow& w, const ChannelInfo& channel)
    {
        const CamerasView* view = w.centralPanel()->currentCamerasView();
        if (!view) {
            return false;
        }
        for (const ChannelInfo& shown : view->activeChannelInfos()) {
            if (shown == channel.GetFullId()) {
                return true;
            }
        }
        return false;
    }

    // The camera-name label of the current tab's tile that shows the channel.
    static QString tileLabel(MainWindow& w, const ChannelInfo& channel)
    {
        CamerasView* view = w.centralPanel()->currentCamerasView();
        for (int i = 0; view && i < view->camerasCount(); ++i) {
            CameraPanel* tile = view->cameraAt(i);
            if (!tile->isEmpty() && tile->channel() == channel.GetFullId() && tile->indicatorPanel()) {
                return tile->indicatorPanel()->form().cameraNameLabel->text();
            }
        }
        return QStringLiteral("(no tile)");
    }

    // "Rename" of the camera's menu in the tree, the name typed into its box.
    // `whileOpen` runs while the box is open, before the name is typed in.
    static void rename(MainWindow& w, QStandardItem* camera, const QString& name,
                       const std::function<void()>& whileOpen = {})
    {
        ExplorerPanel* panel = w.explorerPanel();
        ModalRunner::ScopedMenuHook menuHook([](QMenu& menu, const QPoint&) -> QAction* {
            for (QAction* a : menu.actions()) {
                if (a->text() == QLatin1String("Rename")) {
                    return a;
                }
            }
            ADD_FAILURE() << "the camera's menu has no Rename";
            return nullptr;
        });
        ModalRunner::ScopedDialogHook dialogHook([&](QDialog& d) {
            bool titled = false;
            for (const QLabel* label : d.findChildren<QLabel*>()) {
                titled = titled || label->text() == QLatin1String("RENAME CAMERA");
            }
            EXPECT_TRUE(titled) << "the box is not the camera's rename";
            if (whileOpen) {
                whileOpen();
            }
            d.findChild<QLineEdit*>()->setText(name);
            d.accept();
            return static_cast<int>(QDialog::Accepted);
        });
        panel->treeView()->expandAll();
        const QModelIndex shown = panel->proxy()->mapFromSource(camera->index());
        panel->treeView()->scrollTo(shown);
        panel->showContextMenu(panel->treeView()->visualRect(shown).center());
    }

    QString storedName(const ChannelInfo& channel) const
    {
        return TestDatabase::scalar(
                   QStringLiteral("SELECT ch.\"Name\" FROM public.\"Channels\" ch JOIN public.\"Devices\" d "
                                  "ON d.id = ch.\"DeviceId\" WHERE d.\"UserId\" = %1 AND ch.\"Uuid\" = '%2'")
                       .arg(m_controller->userSession()->userId())
                       .arg(QString::fromStdString(boost::uuids::to_string(channel.id))))
            .toString();
    }

    // A new recorder of that number added under the name, once the tree shows it with
    // its four cameras and the operator's row of its first camera is stored; `first`
    // is that camera as the tree holds it. Null when either does not come.
    recsim::RecorderSimulator* shownRecorder(MainWindow& w, int number, const std::string& name, ChannelInfo& first)
    {
        recsim::RecorderSimulator& sim = startRecorder(number);
        addRecorder(sim, name);
        if (!waitFor([&] { return showsAllCameras(w, sim); }, 60000)) {
            ADD_FAILURE() << treeText(w);
            return nullptr;
        }
        first = cameraItem(w, sim, 0)->data(ROLE_DATA).value<ChannelInfo>();
        if (!waitFor([&] { return !storedName(first).isEmpty(); })) {
            ADD_FAILURE() << "the first camera's row is not stored";
            return nullptr;
        }
        return &sim;
    }

    // The recorder edited in the device dialog, as the operator edits it: its row chosen,
    // Edit, a new name (and port, when given) typed and saved; false when the form
    // does not close with its answer.
    static bool editRecorder(MainWindow& w, const std::string& endpoint, const QString& name, int port = 0)
    {
        bool saved = false;
        ModalRunner::ScopedDialogHook hook([&](QDialog& d) -> int {
            if (auto* devices = qobject_cast<DeviceConnectionsDialog*>(&d)) {
                QTableView* table = devices->table();
                for (int row = 0; row < table->model()->rowCount(); ++row) {
                    const QModelIndex index = table->model()->index(row, 0);
                    if (index.data(DeviceConnectionsModel::SERVER_ROLE).value<ServerInfo>().GetEndpoint() == endpoint) {
                        table->selectRow(row);
                    }
                }
                if (QPushButton* edit = child<QPushButton>(devices, "editButton")) {
                    edit->click();
                }
                return 0;
            }
            auto* form = qobject_cast<DeviceConnectionsEditDialog*>(&d);
            if (!form) {
                return 0;
            }
            auto* nameEdit = child<QLineEdit>(form, "nameEdit");
            auto* portEdit = child<QLineEdit>(form, "portEdit");
            auto* passEdit = child<QLineEdit>(form, "passEdit");
            auto* save = child<QPushButton>(form, "okButton");
            if (!nameEdit || !portEdit || !passEdit || !save) {
                return 0;
            }
            form->show();
            nameEdit->setText(name);
            if (port != 0) {
                portEdit->setText(QString::number(port));
            }
            passEdit->setText(QLatin1String(kRecorderPassword));
            QTest::mouseClick(save, Qt::LeftButton);
            saved = waitFor([&] { return form->result() == QDialog::Accepted; }, 60000);
            form->hide();
            return form->result();
        });
        w.showDeviceConnectionsDialog();
        return saved;
    }

    void relogin()
    {
        m_controller->logout();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(m_controller->login(kOperator, false, kOperatorPassword));
    }

    std::vector<std::unique_ptr<recsim::RecorderSimulator>> m_sims;
};

}  // namespace

// An operator who is not the administrator adds two recorders of their own: both show
// in the tree with their cameras, once logged in, and a camera goes on a tile by a
// double click; the same after they log in anew.
TEST_F(ExplorerWindowTest, TheOperatorsOwnRecordersShowWithTheirCamerasAfterAddingThemAndAfterANewLogin)
{
    addAccount(kOperator, kOperatorPassword, allRights());
    MainWindow& w = loggedIn(kOperator, kOperatorPassword);
    ASSERT_FALSE(m_controller->userSession()->isAdmin());
    recsim::RecorderSimulator& north = startRecorder(1);
    recsim::RecorderSimulator& south = startRecorder(2);
    addRecorder(north, "North");
    addRecorder(south, "South");

    for (const char* when : {"after adding them", "after a new login"}) {
        SCOPED_TRACE(when);
        ASSERT_TRUE(waitFor([&] { return showsAllCameras(w, north) && showsAllCameras(w, south); }, 60000))
            << treeText(w);
        for (const recsim::RecorderSimulator* sim : {&north, &south}) {
            QStandardItem* camera = cameraItem(w, *sim, 2);
            ASSERT_NE(nullptr, camera);
            const ChannelInfo channel = camera->data(ROLE_DATA).value<ChannelInfo>();
            doubleClick(w, camera);
            EXPECT_TRUE(waitFor([&] { return onATile(w, channel); })) << sim->Endpoint();
        }
        ASSERT_NO_FATAL_FAILURE(relogin());
    }
}

// A recorder stored for the operator with none of its cameras to be watched live stays
// out of the tree; once they may watch them (the rows read again, as after any change of
// the operator's recorders), the recorder's next report of its cameras brings it back
// with all of them.
TEST_F(ExplorerWindowTest, ARecorderLeftOutComesBackWithItsNextReportOnceTheOperatorMayWatchItsCameras)
{
    const int operatorId = addAccount(kOperator, kOperatorPassword, allRights());
    recsim::RecorderSimulator& sim = startRecorder(6);
    DeviceRecord device;
    device.name = QStringLiteral("East");
    device.address = QStringLiteral("127.0.0.1");
    device.port = sim.Port();
    device.login = QLatin1String(kRecorderLogin);
    device.pass = QLatin1String(kRecorderPassword);
    int deviceId = -1;
    ASSERT_TRUE(DatabaseManager::insertDeviceRecord(operatorId, device, deviceId));
    const boost::uuids::uuid server = MakeServerId(sim.GetConfig().mac);
    for (int n = 0; n < 4; ++n) {
        int rowId = -1;
        ASSERT_TRUE(DatabaseManager::insertChannel(
            deviceId, QString::fromStdString(boost::uuids::to_string(MakeChannelId(server, n))),
            QString::fromStdString(MakeDefaultChannelName(n)), rowId));
    }
    ASSERT_TRUE(TestDatabase::run(
        QStringLiteral("UPDATE public.\"Channels\" SET \"Right_Live\" = false WHERE \"DeviceId\" = %1").arg(deviceId)));

    MainWindow& w = loggedIn(kOperator, kOperatorPassword);
    // Logged in, and two rounds of reports of its cameras asked for since.
    ASSERT_TRUE(waitFor([&] {
        const auto proxy = QuorelApplication::client()->GetServerProxy(sim.Endpoint(), "test");
        return proxy && proxy->GetServerInfo().IsLoggedIn() && proxy->HasChannels();
    }, 60000));
    const size_t asked = sim.StatusCommands().Count(890, 611);
    ASSERT_TRUE(waitFor([&] { return sim.StatusCommands().Count(890, 611) >= asked + 2; }, 60000));
    EXPECT_EQ(nullptr, serverItem(w, sim.Endpoint())) << treeText(w);

    ASSERT_TRUE(TestDatabase::run(
        QStringLiteral("UPDATE public.\"Channels\" SET \"Right_Live\" = true WHERE \"DeviceId\" = %1").arg(deviceId)));
    m_controller->userSession()->updateUserDevices(false);
    EXPECT_TRUE(waitFor([&] { return showsAllCameras(w, sim); }, 60000)) << treeText(w);
}

// A camera renamed in the tree carries its new name at once in the tree, on its tile and
// in the names of the files exported from it, also after the recorder's later reports, which
// still bring the names of the cameras nobody renamed; the file names keep to the
// folder chosen, whatever the name holds; after a new login the name stays.
TEST_F(ExplorerWindowTest, ACameraRenamedInTheTreeKeepsItsNameInTheTreeOnItsTileAndInExportedFileNames)
{
    addAccount(kOperator, kOperatorPassword, allRights());
    QTemporaryDir outer;
    ASSERT_TRUE(outer.isValid());
    const QString target = outer.path() + QStringLiteral("/export/inner");
    ASSERT_TRUE(QDir().mkpath(target));
    MainWindow& w = loggedIn(kOperator, kOperatorPassword);
    setting(QStringLiteral("cs_export_path"), target);
    recsim::RecorderSimulator& north = startRecorder(3);
    recsim::RecorderSimulator& south = startRecorder(4);
    addRecorder(north, "North");
    addRecorder(south, "South");
    ASSERT_TRUE(waitFor([&] { return showsAllCameras(w, north) && showsAllCameras(w, south); }, 60000))
        << treeText(w);
    const ChannelInfo renamed = cameraItem(w, north, 0)->data(ROLE_DATA).value<ChannelInfo>();
    const ChannelInfo other = cameraItem(w, south, 0)->data(ROLE_DATA).value<ChannelInfo>();
    // The rows are written once the recorders have reported their cameras.
    ASSERT_TRUE(waitFor([&] { return !storedName(renamed).isEmpty() && !storedName(other).isEmpty(); }));
    doubleClick(w, cameraItem(w, north, 0));
    doubleClick(w, cameraItem(w, south, 0));
    ASSERT_TRUE(waitFor([&] { return onATile(w, renamed) && onATile(w, other); }));
    CentralPanel* views = w.centralPanel();
    const int cameraTab = views->currentIndex();
    const UserSession& session = *m_controller->userSession();
    EXPECT_TRUE(waitFor([&] { return truth::tileLabelsBreach(w, session).isEmpty(); }))
        << truth::tileLabelsBreach(w, session).toStdString();

    struct Case {
        QString name;
        QString fileStem;  // the start of the exported file's name
        std::string recorderRename;
    };
    const Case cases[] = {
        {QStringLiteral("Gate/1:a*b?\"c<d>|e\\f"), QStringLiteral("Gate_1_a_b__c_d__e_f_"), "Lobby"},
        {QStringLiteral("../../escape"), QStringLiteral("_._.._escape_"), "Hall"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        views->setCurrentIndex(cameraTab);
        // The new name shows at once, not with the recorder's next report of its cameras.
        recsim::Faults faults = north.GetFaults();
        faults.holdChannelReports = true;
        north.SetFaults(faults);
        rename(w, cameraItem(w, north, 0), c.name);
        EXPECT_EQ(c.name, storedName(renamed));
        EXPECT_TRUE(waitFor([&] {
            return cameraItem(w, north, 0)->text() == c.name && truth::tileLabelsBreach(w, session).isEmpty();
        })) << cameraItem(w, north, 0)->text().toStdString() << "; " << truth::tileLabelsBreach(w, session).toStdString();

        faults.holdChannelReports = false;
        north.SetFaults(faults);

        // The recorder renames its second camera; once the tree shows that, a report of
        // the recorder's cameras has come after the rename.
        north.SetChannelName(1, c.recorderRename);
        ASSERT_TRUE(waitFor([&] {
            QStandardItem* second = cameraItem(w, north, 1);
            return second && second->text() == QString::fromStdString(c.recorderRename);
        }, 60000));
        EXPECT_EQ(c.name, cameraItem(w, north, 0)->text());
        EXPECT_EQ(QStringLiteral("Camera 01"), cameraItem(w, south, 0)->text());
        EXPECT_EQ(QString(), truth::tileLabelsBreach(w, session));

        // An export of the tab's two cameras.
        ASSERT_NE(nullptr, views->addExportView());
        auto* exportTab = qobject_cast<ExportView*>(views->currentWidget());
        ASSERT_NE(nullptr, exportTab);
        TimelineScene* scene = w.timeLinePanel()->view()->timelineScene();
        ASSERT_TRUE(waitFor([&] { return scene->lineHasRecords(0); }, 60000));
        const QDateTime first = scene->minDataTime(exportTab->channels().first().GetFullId());
        ASSERT_TRUE(first.isValid());
        w.timeLinePanel()->setSelection(first, first.addSecs(20));
        QPushButton* start = child<QPushButton>(exportTab, "exportButton");
        ASSERT_TRUE(waitFor([&] { return start->isEnabled(); }, 60000));
        const QStringList before = QDir(target).entryList({QStringLiteral("*.avi")}, QDir::Files);
        start->click();
        ASSERT_TRUE(waitFor([&] { return !exportTab->isExportRunning(); }, 120000));
        QStringList written = QDir(target).entryList({QStringLiteral("*.avi")}, QDir::Files);
        for (const QString& old : before) {
            written.removeAll(old);
        }
        int ofRenamed = 0;
        int ofOther = 0;
        for (const QString& file : written) {
            ofRenamed += file.startsWith(c.fileStem) ? 1 : 0;
            ofOther += file.startsWith(QStringLiteral("Camera 01_")) ? 1 : 0;
        }
        EXPECT_GE(ofRenamed, 1) << written.join(QStringLiteral(", ")).toStdString();
        EXPECT_GE(ofOther, 1) << written.join(QStringLiteral(", ")).toStdString();
        EXPECT_EQ(written.size(), ofRenamed + ofOther) << written.join(QStringLiteral(", ")).toStdString();
        // Nothing lands beside or above the folder chosen.
        EXPECT_EQ(QStringList{QStringLiteral("inner")},
                  QDir(outer.path() + QStringLiteral("/export")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot));
        EXPECT_EQ(QStringList{QStringLiteral("export")},
                  QDir(outer.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot));
        views->removeView(views->indexOf(exportTab));
    }

    // A new login: the name comes from the operator's row, and a later report keeps it.
    ASSERT_NO_FATAL_FAILURE(relogin());
    ASSERT_TRUE(waitFor([&] { return showsAllCameras(w, north); }, 60000)) << treeText(w);
    north.SetChannelName(1, "After the login");
    ASSERT_TRUE(waitFor([&] {
        QStandardItem* second = cameraItem(w, north, 1);
        return second && second->text() == QStringLiteral("After the login");
    }, 60000));
    EXPECT_EQ(cases[1].name, cameraItem(w, north, 0)->text());
    EXPECT_EQ(cases[1].name,
              QString::fromStdString(QuorelApplication::client()->GetChannelById(renamed.GetFullId()).chan.name()));
}

// The operator edits their recorder in the device dialog: the camera they named keeps
// that name in the tree and on its tile, also once the recorder has told its cameras'
// names again, while a camera they never named goes on showing the recorder's name.
TEST_F(ExplorerWindowTest, ACameraTheOperatorNamedKeepsItsNameWhenTheyEditItsRecorder)
{
    addAccount(kOperator, kOperatorPassword, allRights());
    MainWindow& w = loggedIn(kOperator, kOperatorPassword);
    const UserSession& session = *m_controller->userSession();
    struct Case {
        const char* what;
        bool newLogin;  // the name comes from the operator's row at a login, not from the rename
        bool moved;     // the recorder moved to another port, which the edit gives
    };
    const Case cases[] = {
        {"a new name for the recorder, just after the rename", false, false},
        {"the recorder moved to another port, after a new login", true, true},
    };
    int number = 6;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChannelInfo named;
        recsim::RecorderSimulator* east = shownRecorder(w, number++, "East", named);
        ASSERT_NE(nullptr, east);
        recsim::RecorderSimulator& sim = *east;
        const QString name = QStringLiteral("Gate %1").arg(number);
        rename(w, cameraItem(w, sim, 0), name);
        ASSERT_EQ(name, storedName(named));
        if (c.newLogin) {
            ASSERT_NO_FATAL_FAILURE(relogin());
            ASSERT_TRUE(waitFor([&] { return showsAllCameras(w, sim); }, 60000)) << treeText(w);
        }
        doubleClick(w, cameraItem(w, sim, 0));
        ASSERT_TRUE(waitFor([&] { return onATile(w, named); }));
        ASSERT_TRUE(waitFor([&] { return truth::tileLabelsBreach(w, session).isEmpty(); }))
            << truth::tileLabelsBreach(w, session).toStdString();

        std::unique_ptr<recsim::RecorderSimulator> moved;
        if (c.moved) {
            recsim::Config config = sim.GetConfig();
            config.port = 0;
            moved.reset(new recsim::RecorderSimulator(config));
            ASSERT_TRUE(moved->Start());
        }
        recsim::RecorderSimulator& edited = moved ? *moved : sim;
        ASSERT_TRUE(editRecorder(w, sim.Endpoint(), QStringLiteral("East edited"), moved ? moved->Port() : 0));
        // The tile follows the recorder to its new address.
        ChannelInfo shown = named;
        shown.endpoint = edited.Endpoint();
        ASSERT_TRUE(waitFor([&] { return showsAllCameras(w, edited) && onATile(w, shown); }, 60000)) << treeText(w);
        // The recorder renames the camera the operator never named; once the tree shows
        // that, its report of the cameras has come after the edit.
        const std::string recorderName = std::string("Yard ") + std::to_string(number);
        edited.SetChannelName(1, recorderName);
        ASSERT_TRUE(waitFor([&] {
            QStandardItem* second = cameraItem(w, edited, 1);
            return second && second->text() == QString::fromStdString(recorderName);
        }, 60000));
        EXPECT_EQ(name, cameraItem(w, edited, 0)->text());
        EXPECT_TRUE(waitFor([&] { return truth::tileLabelsBreach(w, session).isEmpty(); }))
            << truth::tileLabelsBreach(w, session).toStdString();
        EXPECT_EQ(name, storedName(named));
        moved.reset();
    }
}

// A new login of a recorder whose report of its cameras is late (the recorder edited in
// the device dialog, or restarted): a camera nobody named keeps the name its recorder
// last reported, in the tree and on its tile, not the placeholder of the login; that
// name is no name of the operator's, so the recorder's report, once it comes, still
// renames the camera.
TEST_F(ExplorerWindowTest, ACameraNobodyNamedKeepsItsRecordersNameThroughANewLoginWhoseReportIsLate)
{
    addAccount(kOperator, kOperatorPassword, allRights());
    MainWindow& w = loggedIn(kOperator, kOperatorPassword);
    const UserSession& session = *m_controller->userSession();
    enum NewLogin { EDITED, RESTARTED };
    struct Case {
        const char* what;
        NewLogin how;
    };
    const Case cases[] = {
        {"the recorder edited in the device dialog", EDITED},
        {"the recorder restarted", RESTARTED},
    };
    int number = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recsim::RecorderSimulator* sim = &startRecorder(number++);
        addRecorder(*sim, "East");
        ASSERT_TRUE(waitFor([&] {
            QStandardItem* second = cameraItem(w, *sim, 1);
            return showsAllCameras(w, *sim) && second->text() == QStringLiteral("Camera 02");
        }, 60000)) << treeText(w);
        const ChannelInfo camera = cameraItem(w, *sim, 1)->data(ROLE_DATA).value<ChannelInfo>();
        doubleClick(w, cameraItem(w, *sim, 1));
        ASSERT_TRUE(waitFor([&] { return onATile(w, camera) && tileLabel(w, camera) == QStringLiteral("Camera 02"); }))
            << tileLabel(w, camera).toStdString();

        recsim::Faults faults = sim->GetFaults();
        faults.holdChannelReports = true;
        sim->SetFaults(faults);
        const uint64_t held = sim->ChannelReportsHeld();
        if (c.how == EDITED) {
            ASSERT_TRUE(editRecorder(w, sim->Endpoint(), QStringLiteral("East edited")));
        } else {
            recsim::Config config = sim->GetConfig();
            config.port = sim->Port();
            for (auto& running : m_sims) {
                if (running.get() == sim) {
                    running.reset();
                    ASSERT_TRUE(waitFor([&] {
                        QStandardItem* server = serverItem(w, camera.endpoint);
                        return server && !server->data(ROLE_DATA).value<ServerInfo>().IsOnline();
                    }, 60000)) << treeText(w);
                    running.reset(new recsim::RecorderSimulator(config));
                    running->SetFaults(faults);
                    ASSERT_TRUE(running->Start());
                    sim = running.get();
                }
            }
        }
        // Logged in anew (the edit's entry is the one of the new name; the restarted
        // recorder's went offline first), and the report of the login held back.
        ASSERT_TRUE(waitFor([&] {
            QStandardItem* server = serverItem(w, sim->Endpoint());
            return showsAllCameras(w, *sim) && sim->ChannelReportsHeld() > held &&
                   (c.how != EDITED ||
                    server->data(ROLE_DATA).value<ServerInfo>().GetName() == "East edited");
        }, 60000)) << treeText(w);
        ASSERT_TRUE(waitFor([&] { return onATile(w, camera); }));
        EXPECT_EQ(QStringLiteral("Camera 02"), cameraItem(w, *sim, 1)->text());
        EXPECT_EQ(QStringLiteral("Camera 02"), tileLabel(w, camera));
        EXPECT_EQ(QString(), truth::tileLabelsBreach(w, session));

        // The recorder renames the camera meanwhile, and its report comes.
        sim->SetChannelName(1, "Yard");
        faults.holdChannelReports = false;
        sim->SetFaults(faults);
        EXPECT_TRUE(waitFor([&] {
            return cameraItem(w, *sim, 1)->text() == QStringLiteral("Yard") && tileLabel(w, camera) == QStringLiteral("Yard");
        }, 60000)) << cameraItem(w, *sim, 1)->text().toStdString() << "; " << tileLabel(w, camera).toStdString();
        EXPECT_EQ(QString(), truth::tileLabelsBreach(w, session));
        // The next case's tab holds only its own recorder's camera.
        w.centralPanel()->currentCamerasView()->removeChannelById(camera.GetFullId());
    }
}

// A camera the operator named comes onto a tile while its recorder is down, from a copy
// that still carries the recorder's name from before the rename (a bookmark, the tab
// stored at a login, a drag): the tile reads the operator's name, not the copy's, though
// no report of the recorder comes to correct it.
TEST_F(ExplorerWindowTest, ACameraTheOperatorNamedKeepsThatNameOnATileFilledWhileItsRecorderIsDown)
{
    addAccount(kOperator, kOperatorPassword, allRights());
    MainWindow& w = loggedIn(kOperator, kOperatorPassword);
    CentralPanel* views = w.centralPanel();
    enum Source { BOOKMARK, STORED_TAB, DRAG, RENAMED_WHILE_DOWN };
    struct Case {
        const char* what;
        Source source;
    };
    const Case cases[] = {
        {"a bookmark saved before the rename, opened", BOOKMARK},
        {"the tab stored before the rename, shown at a new login", STORED_TAB},
        {"a drag of the camera as it was before the rename, dropped", DRAG},
        {"renamed while its recorder is down, on the tile that shows it", RENAMED_WHILE_DOWN},
    };
    int number = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChannelInfo before;
        recsim::RecorderSimulator* north = shownRecorder(w, number++, "North", before);
        ASSERT_NE(nullptr, north);
        recsim::RecorderSimulator& sim = *north;
        ASSERT_EQ("Camera 01", before.chan.name());
        doubleClick(w, cameraItem(w, sim, 0));
        ASSERT_TRUE(waitFor([&] { return onATile(w, before); }));
        QUuid bookmark;
        if (c.source == BOOKMARK) {
            views->saveBookmarkView(views->currentIndex(), QStringLiteral("Before %1").arg(number));
            bookmark = QUuid(TestDatabase::scalar(QStringLiteral("SELECT \"Uuid\" FROM public.\"Views\" WHERE "
                                                                 "\"IsBookmark\" AND \"UserId\" = %1 ORDER BY id DESC "
                                                                 "LIMIT 1")
                                                      .arg(m_controller->userSession()->userId()))
                                 .toString());
            ASSERT_FALSE(bookmark.isNull());
        }
        const QString name = QStringLiteral("Gate %1").arg(number);
        if (c.source != RENAMED_WHILE_DOWN) {
            rename(w, cameraItem(w, sim, 0), name);
            ASSERT_EQ(name, storedName(before));
            ASSERT_TRUE(waitFor([&] { return truth::tileLabelsBreach(w, *m_controller->userSession()).isEmpty(); }))
                << truth::tileLabelsBreach(w, *m_controller->userSession()).toStdString();
        }

        const auto stopRecorder = [&] {
            for (auto& running : m_sims) {
                if (running.get() == &sim) {
                    running.reset();
                }
            }
            ASSERT_TRUE(waitFor([&] {
                QStandardItem* server = serverItem(w, before.endpoint);
                return server && !server->data(ROLE_DATA).value<ServerInfo>().IsOnline();
            }, 60000)) << treeText(w);
        };
        if (c.source == RENAMED_WHILE_DOWN) {
            // The recorder goes down while the operator types the name.
            rename(w, cameraItem(w, sim, 0), name, stopRecorder);
            ASSERT_EQ(name, storedName(before));
        } else {
            stopRecorder();
        }

        switch (c.source) {
        case BOOKMARK:
            // Emptied first, so that the bookmark's copy fills the tile anew.
            ASSERT_NE(nullptr, views->currentCamerasView());
            views->currentCamerasView()->removeChannelById(before.GetFullId());
            ASSERT_FALSE(onATile(w, before));
            views->showBookmarkView(bookmark);
            break;
        case STORED_TAB:
            ASSERT_NO_FATAL_FAILURE(relogin());
            break;
        case DRAG: {
            CamerasView* view = views->currentCamerasView();
            ASSERT_NE(nullptr, view);
            view->removeChannelById(before.GetFullId());
            ASSERT_FALSE(onATile(w, before));
            CameraPanel* target = nullptr;
            for (int i = 0; i < view->camerasCount() && !target; ++i) {
                target = view->cameraAt(i)->isEmpty() ? view->cameraAt(i) : nullptr;
            }
            ASSERT_NE(nullptr, target);
            std::unique_ptr<QMimeData> data(createChannelMimeData(before, 0));
            view->dropChannelData(target, data.get(), QStringLiteral("test"), true);
            break;
        }
        case RENAMED_WHILE_DOWN:
            ASSERT_TRUE(waitFor([&] { return tileLabel(w, before) == name; })) << tileLabel(w, before).toStdString();
            break;
        }
        ASSERT_TRUE(waitFor([&] { return onATile(w, before); }));
        EXPECT_EQ(name, tileLabel(w, before));
        EXPECT_EQ(QString(), truth::tileLabelsBreach(w, *m_controller->userSession()));
        // The next case's tab holds only its own recorder's camera.
        views->currentCamerasView()->removeChannelById(before.GetFullId());
    }
}

// The check of the tile labels sees a label that names another camera than the one
// the operator named.
TEST_F(ExplorerWindowTest, TheTileLabelCheckSeesALabelThatNamesAnotherCamera)
{
    addAccount(kOperator, kOperatorPassword, allRights());
    MainWindow& w = loggedIn(kOperator, kOperatorPassword);
    recsim::RecorderSimulator& sim = startRecorder(5);
    addRecorder(sim, "West");
    ASSERT_TRUE(waitFor([&] { return showsAllCameras(w, sim); }, 60000)) << treeText(w);
    doubleClick(w, cameraItem(w, sim, 1));
    const ChannelInfo channel = cameraItem(w, sim, 1)->data(ROLE_DATA).value<ChannelInfo>();
    ASSERT_TRUE(waitFor([&] { return onATile(w, channel); }));
    const UserSession& session = *m_controller->userSession();
    ASSERT_TRUE(waitFor([&] { return truth::tileLabelsBreach(w, session).isEmpty(); }))
        << truth::tileLabelsBreach(w, session).toStdString();

    CameraPanel* tile = nullptr;
    CamerasView* view = w.centralPanel()->currentCamerasView();
    for (int i = 0; i < view->camerasCount() && !tile; ++i) {
        if (view->cameraAt(i)->channel() == channel.GetFullId()) {
            tile = view->cameraAt(i);
        }
    }
    ASSERT_NE(nullptr, tile);
    tile->indicatorPanel()->setCameraName(QStringLiteral("Somebody else"));
    const QString breach = truth::tileLabelsBreach(w, session);
    EXPECT_TRUE(breach.contains(QStringLiteral("\"Somebody else\" for the camera named \"Camera 02\"")))
        << breach.toStdString();
}
