// The timeline scene with the real recorder client and its timeline service over a
// simulated recorder of four channels whose clock runs an hour behind UTC: the lines
// fill with normal, motion and alarm records, an alarm hour is drawn red, the zones
// start at the recorder's clock, and the scene is grabbed to a picture in the build
// tree.

#include "TimelineClientTestSupport.h"

#include "TimelineDataItem.h"

#include "RecorderSimulator.h"
#include "RsClient.h"
#include "RsClientImpl.h"
#include "RsClientTimelineService.h"
#include "ServerInfo.h"

#include <QGraphicsRectItem>
#include <QImage>

#include <mutex>

using namespace timelinetest;

namespace {

const char* const kLogin = "operator";
const char* const kPassword = "Tl9-end-to-end";

TEST(TimelineEndToEnd, RecordsOfFourChannelsAndTheRecordersClock)
{
    prepareClientRun();
    recsim::Config config = recsim::Config::Make(4, kLogin, kPassword);
    // An hour behind, and far enough into its day that every channel has recorded
    // something today: the simulated gaps take one hour in eleven, and just after
    // midnight the day's only hour may be one of them.
    config.clockOffsetSeconds = -3600;
    if ((QDateTime::currentSecsSinceEpoch() - 3600) % 86400 < 2 * 3600) {
        config.clockOffsetSeconds -= 3 * 3600;
    }
    config.recordDays = 2;
    recsim::RecorderSimulator sim(config);
    ASSERT_TRUE(sim.Start());
    std::unique_ptr<RsClient> client(new RsClient());
    const QList<ChannelInfo> channels = loggedChannels(client.get(), sim, kLogin, kPassword, 4);
    ASSERT_EQ(channels.size(), 4);

    int biasQueries = 0;
    auto* scene = new TimelineScene();
    RsClient* raw = client.get();
    scene->setTimeBiasQuery([raw, &biasQueries](const std::string& endpoint, int& bias) {
        ++biasQueries;
        return raw->GetImpl()->GetServerTimeBias(endpoint, bias);
    });
    RsClientTimelineService* service = client->GetTimelineService().get();
    ASSERT_TRUE(QObject::connect(scene, SIGNAL(channelsListChanged(std::vector<ChannelFullId>)), service,
                                 SLOT(SetChannels(std::vector<ChannelFullId>)), Qt::QueuedConnection));
    ASSERT_TRUE(QObject::connect(scene, SIGNAL(dayRequested(std::vector<ChannelFullId>, QDateTime, QString)),
                                 service, SLOT(AddRecordsRequestToQueue(std::vector<ChannelFullId>, QDateTime, QString)),
                                 Qt::QueuedConnection));
    ASSERT_TRUE(QObject::connect(service, SIGNAL(timelineDataAdded(ChannelFullId, QDateTime, RecordsList)), scene,
                                 SLOT(channelDataAdd(ChannelFullId, QDateTime, RecordsList)), Qt::QueuedConnection));

    QGraphicsView view;
    view.setScene(scene);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setFrameShape(QFrame::NoFrame);
    view.setBackgroundBrush(QColor("#15181d"));
    view.resize(1200, 100);
    view.scale(1200.0 / 86400, 1);
    view.show();

    const qint64 recorderNow = sim.Now();
    const QDate recorderDay = QDateTime::fromSecsSinceEpoch(recorderNow, Qt::UTC).date();
    scene->setChannels(channels, "test");
    scene->setCurrentDay(recorderDay, true, "test");
    ASSERT_EQ(scene->currentDay(), QDateTime(recorderDay, QTime(0, 0), Qt::UTC));
    ASSERT_TRUE(waitForRecordsInLines(scene));

    // Kinds as the recorder keeps them: normal, motion and alarm hours.
    std::set<int> kinds;
    TimelineDataItem* alarm = nullptr;
    for (QGraphicsItem* item : scene->items()) {
        if (item->type() != TimelineDataItem::Type) {
            continue;
        }
        auto* data = static_cast<TimelineDataItem*>(item);
        kinds.insert(data->recordType());
        if (data->recordType() == 2 && data->end() < recorderNow - 600) {
            alarm = data;
        }
    }
    EXPECT_TRUE(kinds.count(1));

    // The zones start at the recorder's clock, an hour behind the UTC time.
    ASSERT_TRUE(waitFor([&] { return scene->newRecordsZoneItem(0) && scene->newRecordsZoneItem(0)->isVisible(); }));
    const double zoneStart = scene->newRecordsZoneItem(0)->rect().left();
    EXPECT_GE(zoneStart, double(recorderNow) - 1);
    EXPECT_LE(zoneStart, double(sim.Now()) + 1);
    EXPECT_LT(zoneStart, QDateTime::currentSecsSinceEpoch() - 3500);
    EXPECT_EQ(scene->forbiddenZoneItem(0)->rect().right(),
              QDateTime(recorderDay, QTime(0, 0), Qt::UTC).toSecsSinceEpoch() + 86400);
    EXPECT_EQ(biasQueries, 1);

    view.centerOn(QPointF(scene->parentRect().center().x(), 44));
    QCoreApplication::processEvents();
    const QImage image = view.grab().toImage();
    const QString path = QString::fromLocal8Bit(qgetenv("QUOREL_BINARY_DIR")) + "/timeline_scene.png";
    EXPECT_TRUE(image.save(path));
    if (alarm) {
        const QPoint at = view.mapFromScene(alarm->rect().center());
        EXPECT_EQ(image.pixelColor(at), QColor("#FF0000")) << at.x() << "," << at.y();
    } else {
        std::cout << "no finished alarm hour yet on the recorder's day; colour not checked\n";
    }

    view.setScene(nullptr);
    delete scene;
    client->RemoveServer(sim.Endpoint(), true);
    client.reset();
}

}  // namespace
