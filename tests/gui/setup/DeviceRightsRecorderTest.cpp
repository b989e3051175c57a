// The device rights tree of the user setup dialog beside a connected recorder: the
// channels show as the explorer shows them, under the recorder's own names and in its
// channel order, while the database keeps the names stored at the first connection;
// saved rights stay on the channel they were set on. The real client, a simulated
// recorder on loopback and the test database.

#include "DeviceRightsTreeItem.h"
#include "DeviceRightsTreeModel.h"
#include "DeviceTestSupport.h"
#include "UserSetupDialog.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>

#include <boost/lexical_cast.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <memory>
#include <tuple>
#include <vector>

using namespace devtest;

namespace {

const char* const kRights[] = {"Right_Live", "Right_Playback", "Right_Export", "Right_Audio", "Right_PTZ"};

class DeviceRightsRecorderTest : public DeviceSuite
{
protected:
    void SetUp() override
    {
        DeviceSuite::SetUp();
        // admin may administer users; guest is the user whose rights are edited.
        ASSERT_TRUE(TestDatabase::run(
            QStringLiteral("UPDATE public.\"UserRights\" SET \"Right_UserSetup\" = true WHERE \"UserId\" = %1").arg(adminId)));
    }

    void TearDown() override
    {
        m_dialog.reset();
        DeviceSuite::TearDown();
    }

    static QString uuidText(const boost::uuids::uuid& id)
    {
        return QString::fromStdString(boost::lexical_cast<std::string>(id));
    }

    // The recorder's row for the user with its channels' rows added in the given
    // order of channel numbers, named as the first connection names them.
    static void storeRecorder(int userId, const QString& name, int port, const std::string& mac,
                              const std::vector<int>& channelOrder)
    {
        DeviceRecord dvr;
        dvr.name = name;
        dvr.address = QStringLiteral("127.0.0.1");
        dvr.port = port;
        dvr.login = QLatin1String(kLogin);
        dvr.pass = QLatin1String(kPassword);
        int deviceId = -1;
        ASSERT_TRUE(DatabaseManager::insertDeviceRecord(userId, dvr, deviceId));
        const boost::uuids::uuid server = MakeServerId(mac);
        for (int n : channelOrder) {
            int rowId = -1;
            ASSERT_TRUE(DatabaseManager::insertChannel(deviceId, uuidText(MakeChannelId(server, n)),
                                                       QString::fromStdString(MakeDefaultChannelName(n)), rowId));
        }
    }

    static QVariant stored(int userId, const QString& uuid, const char* column)
    {
        return TestDatabase::scalar(QStringLiteral("SELECT ch.\"%1\" FROM public.\"Channels\" ch JOIN public.\"Devices\" d "
                                                   "ON d.id = ch.\"DeviceId\" WHERE d.\"UserId\" = %2 AND ch.\"Uuid\" = '%3'")
                                        .arg(QLatin1String(column))
                                        .arg(userId)
                                        .arg(uuid));
    }

    UserSetupDialog& openFor(const boost::shared_ptr<UiController>& controller, const QString& user)
    {
        m_dialog.reset(new UserSetupDialog(controller, nullptr));
        m_dialog->show();
        QListWidget* users = m_dialog->findChild<QListWidget*>(QStringLiteral("usersList"));
        EXPECT_NE(nullptr, users);
        const QList<QListWidgetItem*> found = users->findItems(user, Qt::MatchExactly);
        EXPECT_EQ(1, found.size());
        if (!found.isEmpty()) {
            users->setCurrentItem(found.first());
        }
        return *m_dialog;
    }

    QModelIndex channelRow(int device, int row, int column = 0) const
    {
        DeviceRightsTreeModel* model = m_dialog->devicesModel();
        return model->index(row, column, model->index(device, 0));
    }

    // Per row of the device: the channel uuid, the name shown and the live right.
    std::vector<std::tuple<QString, QString, bool>> rows(int device) const
    {
        DeviceRightsTreeModel* model = m_dialog->devicesModel();
        std::vector<std::tuple<QString, QString, bool>> out;
        for (int r = 0; r < model->rowCount(model->index(device, 0)); ++r) {
            out.emplace_back(model->item(channelRow(device, r))->channelId(),
                             model->data(channelRow(device, r), Qt::DisplayRole).toString(),
                             model->data(channelRow(device, r, DeviceRightsTreeModel::COL_LIVE), Qt::CheckStateRole)
                                     .toInt()
                                 == Qt::Checked);
        }
        return out;
    }

    std::unique_ptr<UserSetupDialog> m_dialog;
};

}  // namespace

TEST_F(DeviceRightsRecorderTest, ChannelsShowAsTheRecorderNamesThemAndRightsStayOnTheirChannel)
{
    recsim::Config config = recorder(4);
    config.channels[1].name = "Yard \xc3\xa9st";  // a name of the recorder's own choosing, not ASCII
    recsim::RecorderSimulator& sim = startRecorder(config);
    const std::string endpoint = "tcp://127.0.0.1:" + std::to_string(sim.Port());
    const boost::uuids::uuid server = MakeServerId(config.mac);
    QString uuid[4];
    for (int n = 0; n < 4; ++n) {
        uuid[n] = uuidText(MakeChannelId(server, n));
    }
    // Row ids in neither the channel order nor the uuid order.
    storeRecorder(adminId, QStringLiteral("dvr"), sim.Port(), config.mac, {2, 0, 3, 1});
    storeRecorder(guestId, QStringLiteral("dvr"), sim.Port(), config.mac, {2, 0, 3, 1});
    // A recorder of guest's alone, which this client never connects: its stored names,
    // in the order the rows were added.
    const std::string offMac = vendorMac("-5A-00-77");
    storeRecorder(guestId, QStringLiteral("dvr off"), 1, offMac, {1, 0});

    const boost::shared_ptr<UiController> controller = loginAdmin();
    const QString expected[4] = {QStringLiteral("Camera 01"), QString::fromUtf8("Yard \xc3\xa9st"),
                                 QStringLiteral("Camera 03"), QStringLiteral("Camera 04")};
    ASSERT_TRUE(waitFor(
        [&] {
            for (int n = 0; n < 4; ++n) {
                const ChannelInfo channel =
                    client().GetChannelById(ChannelFullId(boost::lexical_cast<boost::uuids::uuid>(uuid[n].toStdString()),
                                                          endpoint));
                if (QString::fromStdString(channel.chan.name()) != expected[n]) {
                    return false;
                }
            }
            return true;
        },
        60000))
        << "the client never had the recorder's channel names";

    openFor(controller, QStringLiteral("guest"));
    using RowList = std::vector<std::tuple<QString, QString, bool>>;
    const QString offUuid0 = uuidText(MakeChannelId(MakeServerId(offMac), 0));
    const QString offUuid1 = uuidText(MakeChannelId(MakeServerId(offMac), 1));
    ASSERT_EQ((RowList{{uuid[0], expected[0], true},
                       {uuid[1], expected[1], true},
                       {uuid[2], expected[2], true},
                       {uuid[3], expected[3], true}}),
              rows(0));
    EXPECT_EQ((RowList{{offUuid1, QStringLiteral("Channel #02"), true}, {offUuid0, QStringLiteral("Channel #01"), true}}),
              rows(1));

    // Live off clears every right of "Camera 03"; one right off on the offline recorder.
    DeviceRightsTreeModel* model = m_dialog->devicesModel();
    ASSERT_TRUE(model->setData(channelRow(0, 2, DeviceRightsTreeModel::COL_LIVE), Qt::Unchecked, Qt::CheckStateRole));
    ASSERT_TRUE(model->setData(channelRow(1, 1, DeviceRightsTreeModel::COL_PTZ), Qt::Unchecked, Qt::CheckStateRole));
    QPushButton* save = m_dialog->findChild<QPushButton*>(QStringLiteral("saveBtn"));
    ASSERT_NE(nullptr, save);
    save->click();
    EXPECT_FALSE(m_dialog->isChanged());

    for (const char* column : kRights) {
        SCOPED_TRACE(column);
        for (int n = 0; n < 4; ++n) {
            EXPECT_EQ(n != 2, stored(guestId, uuid[n], column).toBool()) << n;
            EXPECT_TRUE(stored(adminId, uuid[n], column).toBool()) << n;
        }
        EXPECT_TRUE(stored(guestId, offUuid1, column).toBool());
        EXPECT_EQ(std::string(column) != "Right_PTZ", stored(guestId, offUuid0, column).toBool());
    }
    // The stored names are left as they were.
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(QString::fromStdString(MakeDefaultChannelName(n)), stored(guestId, uuid[n], "Name").toString());
    }

    // Opened anew: the cleared rights are on "Camera 03" still.
    openFor(controller, QStringLiteral("guest"));
    EXPECT_EQ((RowList{{uuid[0], expected[0], true},
                       {uuid[1], expected[1], true},
                       {uuid[2], expected[2], false},
                       {uuid[3], expected[3], true}}),
              rows(0));
    for (int column = DeviceRightsTreeModel::COL_LIVE; column <= DeviceRightsTreeModel::COL_PTZ; ++column) {
        EXPECT_EQ(Qt::Unchecked, m_dialog->devicesModel()->data(channelRow(0, 2, column), Qt::CheckStateRole).toInt()) << column;
    }
}
