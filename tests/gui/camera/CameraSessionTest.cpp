// The tile with a logged-in user of the test database behind it: the overlay's
// visibility by state, settings, rights, tab and size; its animations tick by
// tick; the mask while playing; snapshot files and their pictures; the monitor
// tile's black overlay; a skin without status pictures; fisheye mouse moves.

#include "CameraTestSupport.h"
#include "ImageDifference.h"
#include "PaintLog.h"

#include "CameraIndicatorPanel.h"
#include "DatabaseManager.h"
#include "OverlayLabel.h"
#include "PlainText.h"
#include "QuorelDateTime.h"
#include "RsPlayHooks.h"
#include "SkinPaths.h"
#include "TestDatabase.h"
#include "TestLog.h"
#include "UserSession.h"
#include "VideoWidget.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTimerEvent>

using namespace cameratest;

namespace {

::testing::Environment* const database = ::testing::AddGlobalTestEnvironment(new TestDatabase);

bool Shown(QWidget* widget, QWidget* panel)
{
    return widget->isVisibleTo(panel);
}

bool SameImage(const QPixmap& a, const QPixmap& b)
{
    return !a.isNull() && !b.isNull() && a.toImage().convertToFormat(QImage::Format_ARGB32) ==
                                             b.toImage().convertToFormat(QImage::Format_ARGB32);
}

// Dark and light pixels inside a rectangle of a picture.
struct Shades {
    int dark = 0;
    int light = 0;
};

Shades Count(const QImage& image, const QRect& area)
{
    Shades s;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const int v = qGray(image.pixel(x, y));
            s.dark += v < 50 ? 1 : 0;
            s.light += v > 205 ? 1 : 0;
        }
    }
    return s;
}

// Paints of a video widget, and the new pictures they showed (a paint that
// shows a picture the one before did not; told as the next paint begins).
class PaintTally : public QObject
{
public:
    explicit PaintTally(VideoWidget* widget)
        : m_widget(widget)
        , m_last(widget->paintedSerial())
    {
        widget->installEventFilter(this);
    }

    int paints = 0;
    int pictures = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            if (m_widget->paintedSerial() != m_last) {
                ++pictures;
                m_last = m_widget->paintedSerial();
            }
        }
        return false;
    }

private:
    VideoWidget* m_widget;
    uint64_t m_last;
};

// A changing picture under an overlay.
class Backdrop : public QWidget
{
public:
    using QWidget::QWidget;
    int phase = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, width(), height());
        gradient.setColorAt(0, QColor::fromHsv((phase * 37) % 360, 200, 200));
        gradient.setColorAt(1, QColor::fromHsv((phase * 91) % 360, 100, 250));
        painter.fillRect(rect(), gradient);
    }
};

// The time shown for a picture of this time: whole seconds and the tenths digit.
QDateTime ShownTimeOf(uint64_t timeUs)
{
    const qint64 ms = qint64(timeUs / 1000);
    const qint64 rest = ms % 1000;
    return QDateTime::fromMSecsSinceEpoch(ms - rest + rest / 100, Qt::UTC);
}

class MonitorTile : public CameraPanel
{
public:
    using CameraPanel::CameraPanel;
    bool isInMonitor() const override { return true; }
};

class CameraSession : public ClientSuite
{
protected:
    void SetUp() override
    {
        ClientSuite::SetUp();
        static const bool styled = (loadStyleSheets(), true);
        (void)styled;
        TestDatabase::reset();
        int adminId = -1;
        ASSERT_TRUE(DatabaseManager::insertUser(
            UserRecord(QStringLiteral("admin"), UserSession::hashPassword(QStringLiteral("Adm-9-secret")), QString(), 0),
            adminId));
        ASSERT_TRUE(DatabaseManager::addUser(
            UserRecord(QStringLiteral("viewer"), UserSession::hashPassword(QStringLiteral("Vw-7-secret")),
                       QStringLiteral("viewer@example.org"), 0),
            0));
        ASSERT_TRUE(session.login(QStringLiteral("viewer"), false, QStringLiteral("Vw-7-secret")));
        session.update(false);
        host->session = &session;
    }

    // Stores a setting of the user and lets the tiles read it again.
    void Set(const char* name, const QVariant& value)
    {
        ASSERT_TRUE(DatabaseManager::updateSetting(session.userId(), QString::fromLatin1(name), value)) << name;
        session.updateUserSettings(false);
        Reread();
    }

    void SetPlaybackRight(bool on)
    {
        UserRightsRecord rights = session.userRights();
        rights.playback = on;
        ASSERT_TRUE(DatabaseManager::updateUserRights(session.userId(), rights));
        session.updateUserRights(false);
        Reread();
    }

    void Reread()
    {
        for (const auto& tile : tiles) {
            tile->updateForUserSession(&session);
        }
    }

    CameraPanel* PlayingTile(recsim::RecorderSimulator& sim, int index = 0, int width = 400, int height = 300)
    {
        CameraPanel* tile = MakeTile(width, height);
        EXPECT_TRUE(tile->assignChannel(Channel(sim, index), 0, false));
        EXPECT_TRUE(WaitPlaying(tile));
        return tile;
    }

    UserSession session{0};
};

}  // namespace

TEST_F(CameraSession, OverlayShowsWhatStateSettingsRightsTabAndSizeAllow)
{
    recsim::RecorderSimulator& sim = StartRecorder(Recorder(1));
    ASSERT_TRUE(Login(sim));
    CameraPanel* tile = PlayingTile(sim);
    CameraIndicatorPanel* overlay = tile->indicatorPanel();
    const CameraIndicatorPanel::Form& f = overlay->form();

    struct Row {
        const char* off;  // the setting switched off for the row, or none
        CameraAssignedState state;
        bool main, bottom, stamp, camera, server;
    };
    const Row rows[] = {
        {nullptr, CAMERA_STATE_PENDING, true, false, true, true, true},
        {nullptr, CAMERA_STATE_BUFFERING, false, true, true, true, true},
        {nullptr, CAMERA_STATE_PLAYING, false, false, true, true, true},
        {nullptr, CAMERA_STATE_NO_STREAM, true, false, true, true, true},
        {nullptr, CAMERA_STATE_ACCESS_DENIED, true, false, true, true, true},
        {"vs_show_status", CAMERA_STATE_PENDING, false, false, true, true, true},
        {"vs_show_status", CAMERA_STATE_BUFFERING, false, false, true, true, true},
        {"vs_show_timestamp", CAMERA_STATE_PLAYING, false, false, false, true, true},
        {"vs_show_camera", CAMERA_STATE_NO_STREAM, true, false, true, false, true},
        {"vs_show_server", CAMERA_STATE_BUFFERING, false, true, true, true, false},
    };
    for (const Row& row : rows) {
        if (row.off != nullptr) {
            Set(row.off, false);
        }
        tile->setState(row.state, "test");
        const std::string at = std::string(row.off ? row.off : "all on") + " / " + CameraPanel::stateWord(row.state);
        EXPECT_EQ(Shown(overlay->statusIconMain(), overlay), row.main) << at;
        EXPECT_EQ(Shown(overlay->statusIconBottom(), overlay), row.bottom) << at;
        EXPECT_EQ(Shown(f.timestampLabel, overlay), row.stamp) << at;
        EXPECT_EQ(Shown(f.cameraNameLabel, overlay), row.camera) << at;
        EXPECT_EQ(Shown(f.serverNameLabel, overlay), row.server) << at;
        EXPECT_FALSE(Shown(f.eventNameLabel, overlay)) << at;
        if (row.off != nullptr) {
            Set(row.off, true);
        }
    }

    // The busy text takes the time stamp's place, and goes with the time stamp's setting.
    tile->setState(CAMERA_STATE_PLAYING, "test");
    overlay->setDateTime(QDateTime(), false, true);
    EXPECT_TRUE(Shown(f.deviceBusyLabel, overlay));
    EXPECT_FALSE(Shown(f.timestampLabel, overlay));
    EXPECT_TRUE(f.deviceBusyLabel->text().contains(QStringLiteral("#ff0000")));
    Set("vs_show_timestamp", false);
    EXPECT_FALSE(Shown(f.deviceBusyLabel, overlay));
    Set("vs_show_timestamp", true);
    overlay->setDateTime(QDateTime(QDate(2024, 5, 6), QTime(8, 9, 10), Qt::UTC), false, false);
    EXPECT_TRUE(Shown(f.timestampLabel, overlay));
    EXPECT_FALSE(Shown(f.deviceBusyLabel, overlay));

    // The buttons: shown on entering, by right, live mode and tab.
    overlay->showButtons(true, "test");
    ASSERT_TRUE(Shown(f.buttonFrame, overlay));
    EXPECT_TRUE(Shown(f.snapshotButton, overlay));
    EXPECT_FALSE(Shown(f.closeButton, overlay));
    // The skin draws the buttons' pictures.
    for (QPushButton* button : {f.snapshotButton, f.quickPlaybackButton, f.expandButton}) {
        const QImage look = button->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        int drawn = 0;
        for (int y = 0; y < look.height(); ++y) {
            for (int x = 0; x < look.width(); ++x) {
                drawn += qAlpha(look.pixel(x, y)) > 128 && qGray(look.pixel(x, y)) > 150 ? 1 : 0;
            }
        }
        EXPECT_GT(drawn, 10) << button->objectName().toStdString();
    }
    if (!qEnvironmentVariableIsEmpty("QUOREL_TILE_PNG")) {
        tile->grab().save(qEnvironmentVariable("QUOREL_TILE_PNG"));
    }
    struct ButtonRow {
        bool right;
        bool live;
        CameraPanelHost::CurrentTab tab;
        bool quick, expand;
    };
    const ButtonRow buttonRows[] = {
        {true, true, CameraPanelHost::TAB_CAMERAS_VIEW, true, true},
        {false, true, CameraPanelHost::TAB_CAMERAS_VIEW, false, true},
        {true, false, CameraPanelHost::TAB_CAMERAS_VIEW, false, true},
        {true, true, CameraPanelHost::TAB_ALARM_VIEW, false, false},
        {true, false, CameraPanelHost::TAB_OTHER, true, false},
        {true, true, CameraPanelHost::TAB_EXPORT, false, false},
    };
    for (const ButtonRow& row : buttonRows) {
        SetPlaybackRight(row.right);
        host->live = row.live;
        host->tab = row.tab;
        overlay->showButtons(true, "test");
        const std::string at = "right " + std::to_string(row.right) + " live " + std::to_string(row.live) + " tab " +
                               std::to_string(row.tab);
        EXPECT_EQ(Shown(f.quickPlaybackButton, overlay), row.quick) << at;
        EXPECT_EQ(Shown(f.expandButton, overlay), row.expand) << at;
    }
    SetPlaybackRight(true);
    host->live = true;
    host->tab = CameraPanelHost::TAB_CAMERAS_VIEW;
    overlay->showButtons(true, "test");
    EXPECT_EQ(f.quickPlaybackButton->toolTip(), QStringLiteral("View playback"));
    EXPECT_FALSE(f.quickPlaybackButton->isChecked());
    EXPECT_EQ(f.expandButton->toolTip(), QStringLiteral("Expand camera over the tab"));

    // The settings' texts: quick entries with their seconds, the snapshot folder.
    const QStringList texts = {QStringLiteral("-15S"), QStringLiteral("-30S"), QStringLiteral("-60S")};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(overlay->quickActions().at(i)->text(), texts.at(i));
        EXPECT_EQ(overlay->quickActions().at(i)->property("seconds").toInt(), (i == 0 ? 15 : i == 1 ? 30 : 60));
    }
    Set("qp_btn_interval2", 45);
    EXPECT_EQ(overlay->quickActions().at(1)->text(), QStringLiteral("-45S"));
    std::vector<uint> asked;
    QObject::connect(overlay, &CameraIndicatorPanel::quickPlaybackRequested, [&](uint s) { asked.push_back(s); });
    overlay->quickActions().at(1)->trigger();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], 45u);
    ASSERT_EQ(host->quickPlaybacks.size(), 1u) << "the tile starts the quick playback";
    EXPECT_EQ(host->quickPlaybacks[0].first, 45u);
    EXPECT_EQ(host->quickPlaybacks[0].second, tile);
    Set("cs_snapshot_path", QStringLiteral("/srv/shots"));
    EXPECT_EQ(f.snapshotButton->toolTip(), QStringLiteral("Make snapshot to /srv/shots"));

    // Small mode: below 300 wide or 200 high the buttons go; the texts stay, within the
    // tile, a long name cut at its end.
    const QSize frame = tile->size() - overlay->size();
    const struct {
        QSize size;
    } smalls[] = {{QSize(299, 400)}, {QSize(400, 199)}, {QSize(160, 120)}};
    overlay->setCameraName(QStringLiteral("Loading bay north, camera above the second gate"));
    for (const auto& small : smalls) {
        SCOPED_TRACE(small.size.width());
        tile->resize(small.size + frame);
        ASSERT_EQ(overlay->size(), small.size);
        EXPECT_TRUE(overlay->isSmallCamerasMode());
        overlay->showButtons(true, "test");
        QCoreApplication::processEvents();
        EXPECT_FALSE(Shown(f.buttonFrame, overlay));
        for (QLabel* label : {f.timestampLabel, f.cameraNameLabel, f.serverNameLabel}) {
            SCOPED_TRACE(label->objectName().toStdString());
            EXPECT_TRUE(Shown(label, overlay));
            const QRect inPanel(label->mapTo(overlay, QPoint(0, 0)), label->size());
            EXPECT_TRUE(overlay->rect().contains(inPanel.topLeft()));
            EXPECT_GT(inPanel.intersected(overlay->rect()).width(), 0);
        }
        EXPECT_LE(f.cameraNameLabel->mapTo(overlay, QPoint(f.cameraNameLabel->width(), 0)).x(), overlay->width());
    }
    tile->resize(QSize(300, 200) + frame);
    ASSERT_EQ(overlay->size(), QSize(300, 200));
    EXPECT_FALSE(overlay->isSmallCamerasMode());
    EXPECT_TRUE(Shown(f.buttonFrame, overlay));
    EXPECT_TRUE(Shown(f.timestampLabel, overlay));
    EXPECT_TRUE(Shown(f.cameraNameLabel, overlay));
    EXPECT_TRUE(Shown(f.serverNameLabel, overlay));

    // An empty tile shows no buttons, no status and no labels.
    tile->removeChannel();
    overlay->showButtons(true, "test");
    EXPECT_FALSE(Shown(f.buttonFrame, overlay));
    EXPECT_FALSE(Shown(overlay->statusIconMain(), overlay));
    EXPECT_FALSE(Shown(overlay->statusIconBottom(), overlay));
    EXPECT_FALSE(Shown(f.timestampLabel, overlay));
    EXPECT_FALSE(Shown(f.cameraNameLabel, overlay));
    EXPECT_FALSE(Shown(f.serverNameLabel, overlay));
}

TEST_F(CameraSession, TimeStampWholeOnTheNarrowestTileThatShowsIt)
{
    // Tiles of a view of nine in a window of the first start's size are barely over the
    // size that still shows the texts: the picture's time must be read whole there, and
    // the empty room meant for an event's name gives way first.
    recsim::RecorderSimulator& sim = StartRecorder(Recorder(1));
    client->AddServer(ServerConnectionInfoEx("127.0.0.1", sim.Port(), "", "", "Recorder at the gate", kLogin,
                                             kPassword, 0, CONNECTION_METHOD_IP));
    ASSERT_TRUE(WaitFor([&] { return IsLoggedIn(sim); }));
    CameraPanel* tile = PlayingTile(sim, 0, 310, 210);
    QLabel* stamp = tile->indicatorPanel()->form().timestampLabel;
    ASSERT_TRUE(WaitFor([&] { return Shown(stamp, tile->indicatorPanel()) && stamp->text().contains(QLatin1Char(':')); }));
    auto fits = [&] { return stamp->contentsRect().width() >= stamp->fontMetrics().horizontalAdvance(stamp->text()); };
    EXPECT_TRUE(WaitFor(fits)) << stamp->text().toStdString() << " needs "
                               << stamp->fontMetrics().horizontalAdvance(stamp->text()) << ", has "
                               << stamp->contentsRect().width();
}

TEST_F(CameraSession, AnimationsTickByTickAndTheMaskWhilePlaying)
{
    recsim::RecorderSimulator& sim = StartRecorder(Recorder(1));
    ASSERT_TRUE(Login(sim));
    CameraPanel* tile = PlayingTile(sim, 0, 406, 306);
    CameraIndicatorPanel* overlay = tile->indicatorPanel();
    const QList<QPixmap> buffering = cameraPanelImages.value(QStringLiteral("buffering"));
    const QList<QPixmap> connecting = cameraPanelImages.value(QStringLiteral("connecting"));
    ASSERT_GE(buffering.size(), 2);
    ASSERT_GE(connecting.size(), 2);
    ASSERT_FALSE(SameImage(buffering[0], buffering[1]));
    ASSERT_FALSE(SameImage(connecting[0], connecting[1]));
    auto tick = [&](int id) {
        QTimerEvent event(id);
        QCoreApplication::sendEvent(overlay, &event);
    };
    QLabel* bottom = overlay->statusIconBottom();
    QLabel* main = overlay->statusIconMain();

    // Buffering: frame 0 at once; ten 150 ms ticks only count; frame 0 at 11, frame 1 at 12.
    overlay->setStatus(CAMERA_STATE_BUFFERING);
    EXPECT_TRUE(SameImage(bottom->pixmap(Qt::ReturnByValue), buffering[0]));
    const int bufferingTimer = overlay->bufferingTimerId();
    ASSERT_NE(bufferingTimer, 0);
    bottom->setPixmap(QPixmap());
    for (int i = 1; i <= 10; ++i) {
        tick(bufferingTimer);
        EXPECT_TRUE(bottom->pixmap(Qt::ReturnByValue).isNull()) << "tick " << i;
    }
    tick(bufferingTimer);
    EXPECT_TRUE(SameImage(bottom->pixmap(Qt::ReturnByValue), buffering[0])) << "tick 11";
    tick(bufferingTimer);
    EXPECT_TRUE(SameImage(bottom->pixmap(Qt::ReturnByValue), buffering[1])) << "tick 12";
    for (int i = 2; i < buffering.size(); ++i) {
        tick(bufferingTimer);
    }
    tick(bufferingTimer);
    EXPECT_TRUE(SameImage(bottom->pixmap(Qt::ReturnByValue), buffering[0])) << "wraps";

    // Connecting: frame 0 at once, frame 0 again at the first 200 ms tick, frame 1 at the second.
    overlay->setStatus(CAMERA_STATE_CONNECTING);
    EXPECT_EQ(overlay->bufferingTimerId(), 0);
    EXPECT_TRUE(SameImage(main->pixmap(Qt::ReturnByValue), connecting[0]));
    EXPECT_EQ(main->toolTip(), QStringLiteral("Connecting"));
    const int connectingTimer = overlay->connectingTimerId();
    ASSERT_NE(connectingTimer, 0);
    main->setPixmap(QPixmap());
    tick(connectingTimer);
    EXPECT_TRUE(SameImage(main->pixmap(Qt::ReturnByValue), connecting[0]));
    tick(connectingTimer);
    EXPECT_TRUE(SameImage(main->pixmap(Qt::ReturnByValue), connecting[1]));
    overlay->setStatus(CAMERA_STATE_PLAYING);
    EXPECT_EQ(overlay->connectingTimerId(), 0);

    // Playing: only the visible parts and the four bars beside the picture take the mouse.
    ASSERT_EQ(overlay->size(), QSize(400, 300));
    overlay->setVideoSize(QSize(300, 200));
    const QRegion mask = overlay->mask();
    EXPECT_TRUE(mask.contains(QPoint(10, 150))) << "left bar";
    EXPECT_TRUE(mask.contains(QPoint(390, 150))) << "right bar";
    EXPECT_TRUE(mask.contains(QPoint(200, 10))) << "top bar";
    EXPECT_TRUE(mask.contains(QPoint(200, 290))) << "bottom bar";
    EXPECT_FALSE(mask.contains(QPoint(200, 150))) << "the picture";
    EXPECT_FALSE(mask.contains(QPoint(51, 51)));
    // Before any picture size the bars cover the whole panel, but for the
    // labels the picture's pass paints.
    overlay->setVideoSize(QSize(0, 0));
    EXPECT_EQ(overlay->mask().intersected(overlay->rect()),
              QRegion(overlay->rect()).subtracted(overlay->paintedOverPicture()));
    EXPECT_FALSE(overlay->paintedOverPicture().isEmpty());
    // The time after "NO VIDEO" is wider: once laid out, all of it is painted
    // over the picture (a region kept from the shorter text cut the time off).
    // The tile plays on, and each picture brings its time: "NO VIDEO" is
    // measured once no picture came while it was laid out.
    QLabel* stamp = overlay->form().timestampLabel;
    int narrow = 0;
    ASSERT_TRUE(WaitFor([&] {
        overlay->setDateTime(QDateTime(), true, false);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        overlay->setVideoSize(QSize(394, 294));  // the mask made while "NO VIDEO" shows
        narrow = stamp->width();
        return stamp->text() == QStringLiteral("NO VIDEO");
    }));
    overlay->setDateTime(QDateTime(QDate(2026, 12, 13), QTime(0, 5, 8, 5), Qt::UTC), false, false);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    ASSERT_TRUE(stamp->isVisibleTo(overlay));
    ASSERT_GT(stamp->width(), narrow);
    const QRect shown(stamp->mapTo(overlay, QPoint(0, 0)), stamp->size());
    EXPECT_EQ(overlay->paintedOverPicture().intersected(shown), QRegion(shown)) << "the whole time shows";
    EXPECT_FALSE(overlay->mask().intersects(shown)) << "painted in the picture's pass, not as a widget over it";

    // In any other state the mask is the whole panel, and its labels paint as widgets.
    overlay->setVideoSize(QSize(300, 200));
    tile->setState(CAMERA_STATE_BUFFERING, "test");
    EXPECT_EQ(overlay->mask(), QRegion(overlay->rect()));
    EXPECT_TRUE(overlay->paintedOverPicture().isEmpty());
    EXPECT_TRUE(stamp->updatesEnabled());
}

TEST_F(CameraSession, SnapshotFilesNamesCounterPicturesAndTrayTexts)
{
    recsim::Config config = Recorder(1);
    recsim::RecorderSimulator& sim = StartRecorder(config);
    const std::string serverName = "Gate: \"north\"/*?<>|yard";
    client->AddServer(ServerConnectionInfoEx("127.0.0.1", sim.Port(), "", "", serverName, kLogin, kPassword, 0,
                                             CONNECTION_METHOD_IP));
    ASSERT_TRUE(WaitFor([&] { return IsLoggedIn(sim); }));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    Set("cs_snapshot_path", folder.path());
    CameraPanel* tile = PlayingTile(sim, 0, 400, 300);
    CameraIndicatorPanel* overlay = tile->indicatorPanel();
    EXPECT_EQ(overlay->form().serverNameLabel->text(), QString::fromStdString(serverName)) << "shown unchanged";
    const QString camera = tile->channelName();
    ASSERT_FALSE(camera.isEmpty());

    // Three in one second: the base name, then (1) and (2); the time is UTC.
    TestLog log;
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(QColor(128, 128, 128));
    const QDateTime at(QDate(2024, 3, 9), QTime(23, 59, 58, 700), Qt::UTC);
    for (int i = 0; i < 3; ++i) {
        tile->saveSnapshot(picture, at.toTimeZone(QTimeZone("Asia/Tokyo")));
    }
    const QString base = folder.path() + QStringLiteral("/Gate_ _north_yard ") + camera + QStringLiteral(" 2024-03-09 23-59-58");
    const QStringList names = {base + QStringLiteral(".jpg"), base + QStringLiteral(" (1).jpg"),
                               base + QStringLiteral(" (2).jpg")};
    ASSERT_TRUE(WaitFor([&] { return host->trayMessages.size() == 3; }));
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(QFileInfo::exists(names[i])) << names[i].toStdString();
        EXPECT_EQ(host->trayMessages[i], QStringLiteral("Screenshot saved to file ") + names[i]);
    }
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 3);

    // The recorder client knows no video size for its devices: the picture keeps its own, with a WARN.
    EXPECT_TRUE(log.text().contains(QRegularExpression(QStringLiteral("WARN.*Device [0-9a-f-]{36} have video size 0x0"))))
        << log.text().toStdString();

    // The picture read back: a JPEG of the picture's size with the three texts, black then white.
    QImageReader reader(names[0]);
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    const QImage saved = reader.read();
    ASSERT_EQ(saved.size(), picture.size());
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(14);
    const QFontMetrics metrics(font);
    const int h = metrics.height();
    const int serverWidth = metrics.horizontalAdvance(QString::fromStdString(serverName));
    const QRect cameraText(10, 10, metrics.horizontalAdvance(camera) + 2, h + 2);
    const QRect serverText(640 - serverWidth - 10, 10, serverWidth + 2, h + 2);
    const QRect timeText(10, 480 - 2 * h, 200, h + 2);
    for (const QRect& area : {cameraText, serverText, timeText}) {
        const Shades s = Count(saved, area);
        EXPECT_GT(s.dark, 15) << area.x() << "," << area.y();
        EXPECT_GT(s.light, 15) << area.x() << "," << area.y();
    }
    const Shades middle = Count(saved, QRect(200, 150, 240, 180));
    EXPECT_EQ(middle.dark + middle.light, 0) << "no text over the middle";

    // The white copy lies one pixel right and down of the black one.
    const QImage text = saved.copy(cameraText).convertToFormat(QImage::Format_RGB32);
    int darkUnderLight = 0;
    int lightUnderLight = 0;
    for (int y = 0; y + 1 < text.height(); ++y) {
        for (int x = 0; x + 1 < text.width(); ++x) {
            if (qGray(text.pixel(x + 1, y + 1)) > 205) {
                const int v = qGray(text.pixel(x, y));
                darkUnderLight += v < 80 ? 1 : 0;
                lightUnderLight += v > 205 ? 1 : 0;
            }
        }
    }
    EXPECT_GT(darkUnderLight, lightUnderLight);

    // A folder the operator chose that is missing (a share not mounted) is not made in
    // its place: the save fails with the error text and the name tried, and nothing is
    // written. Once it is there again, the next snapshot is saved. One that cannot be
    // there (a file stands in its way) fails the same way.
    const QString fileName = QStringLiteral("/Gate_ _north_yard ") + camera + QStringLiteral(" 2024-03-09 23-59-58.jpg");
    const QString missing = folder.path() + QStringLiteral("/share/shots");
    Set("cs_snapshot_path", missing);
    tile->saveSnapshot(picture, at);
    ASSERT_TRUE(WaitFor([&] { return host->trayMessages.size() == 4; }));
    EXPECT_EQ(host->trayMessages[3], QStringLiteral("Error when writing screenshot to file ") + missing + fileName);
    EXPECT_FALSE(QFileInfo::exists(folder.path() + QStringLiteral("/share")));
    ASSERT_TRUE(QDir().mkpath(missing));
    tile->saveSnapshot(picture, at);
    ASSERT_TRUE(WaitFor([&] { return host->trayMessages.size() == 5; }));
    EXPECT_EQ(host->trayMessages[4], QStringLiteral("Screenshot saved to file ") + missing + fileName);
    EXPECT_TRUE(QFileInfo(missing + fileName).isFile());
    QFile inTheWay(folder.path() + QStringLiteral("/in the way"));
    ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
    inTheWay.close();
    const QString blocked = inTheWay.fileName() + QStringLiteral("/shots");
    Set("cs_snapshot_path", blocked);
    tile->saveSnapshot(picture, at);
    ASSERT_TRUE(WaitFor([&] { return host->trayMessages.size() == 6; }));
    EXPECT_EQ(host->trayMessages[5], QStringLiteral("Error when writing screenshot to file ") + blocked + fileName);
    EXPECT_FALSE(QFileInfo::exists(blocked));

    // The default folder (the account's Desktop, here in a home of the test's own) is
    // made when it is not there yet.
    {
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        const QByteArray oldHome = qgetenv("HOME");
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/.config")));
        UserSession defaults{0}; // the defaults follow this home
        qputenv("HOME", oldHome);
        qputenv("XDG_CONFIG_HOME", oldConfig);
        const QString desktop = UserSession::defaultSettings().value(QStringLiteral("cs_snapshot_path")).toString();
        ASSERT_TRUE(desktop.startsWith(home.path())) << desktop.toStdString();
        ASSERT_FALSE(QFileInfo::exists(desktop));
        Set("cs_snapshot_path", desktop);
        tile->saveSnapshot(picture, at);
        ASSERT_TRUE(WaitFor([&] { return host->trayMessages.size() == 7; }));
        EXPECT_EQ(host->trayMessages[6], QStringLiteral("Screenshot saved to file ") + desktop + fileName);
        EXPECT_TRUE(QFileInfo(desktop + fileName).isFile());
    }
    UserSession restored{0}; // the defaults of the run's own home again

    // The button: the player's picture through the connection, saved under the next free name.
    Set("cs_snapshot_path", folder.path());
    overlay->showButtons(true, "test");
    overlay->form().snapshotButton->click();
    ASSERT_TRUE(WaitFor([&] { return host->trayMessages.size() == 8; }));
    ASSERT_TRUE(host->trayMessages[7].startsWith(QStringLiteral("Screenshot saved to file ") + folder.path() +
                                                 QStringLiteral("/Gate_ _north_yard ")));
    const QString shot = host->trayMessages[7].mid(QStringLiteral("Screenshot saved to file ").size());
    const QImage played(shot);
    const QSize own = played.size();
    EXPECT_TRUE(own == QSize(704, 576) || own == QSize(352, 288)) << "the picture's own size";
    EXPECT_TRUE(tile->isSelected()) << "the button selects its tile";
}

TEST_F(CameraSession, MonitorTileMissingSkinAndFisheyeMoves)
{
    recsim::Config config = Recorder(2);
    config.channels[1].fisheye = true;
    recsim::RecorderSimulator& sim = StartRecorder(config);
    ASSERT_TRUE(Login(sim));

    // A monitor tile's overlay is black while it has a channel, not when empty.
    tiles.emplace_back(new MonitorTile(nullptr, nullptr, boost::weak_ptr<CameraPanelHost>(host), true));
    CameraPanel* monitor = tiles.back().get();
    monitor->resize(300, 220);
    monitor->show();
    ASSERT_TRUE(monitor->assignChannel(Channel(sim, 0), 0, false));
    ASSERT_TRUE(WaitPlaying(monitor));
    CameraIndicatorPanel* overlay = monitor->indicatorPanel();
    overlay->setVideoSize(QSize(0, 0));
    const QImage black = overlay->grab().toImage();
    EXPECT_EQ(QColor(black.pixel(black.width() / 2, black.height() / 2)), QColor(Qt::black));
    EXPECT_EQ(QColor(black.pixel(5, black.height() / 3)), QColor(Qt::black));
    monitor->removeChannel();
    const QImage empty = monitor->grab().toImage();
    EXPECT_NE(QColor(empty.pixel(empty.width() / 2, empty.height() / 3)), QColor(Qt::black));

    // Mouse moves of an interactive fisheye tile go to the dewarping, never to the action.
    CameraPanel* plain = PlayingTile(sim, 0);
    CameraPanel* fisheye = PlayingTile(sim, 1);
    ASSERT_TRUE(fisheye->isFisheye());
    ASSERT_FALSE(fisheye->isFisheyeFixedMode());
    ASSERT_TRUE(WaitFor([&] { return fisheye->connection()->sink()->GetPictureRect().Width() > 0 &&
                                     plain->connection()->sink()->GetPictureRect().Width() > 0; }));
    for (CameraPanel* tile : {plain, fisheye}) {
        tile->setActionMode(CAMERA_ACTION_ZOOM_IN, false, "test");
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(100, 80), QPointF(100, 80), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent move(QEvent::MouseMove, QPointF(200, 160), QPointF(200, 160), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(tile, &press);
        QApplication::sendEvent(tile, &move);
        EXPECT_EQ(tile->connection()->highlight() != VideoRect(), tile == plain) << (tile == plain ? "plain" : "fisheye");
        tile->clearHighlight();
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(100, 80), QPointF(100, 80), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(tile, &release);
    }
    // Once the fisheye tile shows a fixed view, its moves reach the action again.
    fisheye->setFisheyeMode(0);
    EXPECT_TRUE(fisheye->isFisheyeFixedMode());
    {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(100, 80), QPointF(100, 80), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent move(QEvent::MouseMove, QPointF(200, 160), QPointF(200, 160), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(fisheye, &press);
        QApplication::sendEvent(fisheye, &move);
        EXPECT_NE(fisheye->connection()->highlight(), VideoRect());
    }

    // A skin without status pictures: every state runs, no picture is shown.
    const QMap<QString, QList<QPixmap>> kept = cameraPanelImages;
    cameraPanelImages.clear();
    cameraPanelImages.insert(QStringLiteral("unrelated"), kept.first());
    {
        CameraPanel* bare = MakeTile(400, 300);
        ASSERT_TRUE(bare->assignChannel(Channel(sim, 0), 0, false));
        CameraIndicatorPanel* panel = bare->indicatorPanel();
        for (int state = CAMERA_STATE_NONE; state <= CAMERA_STATE_ACCESS_DENIED; ++state) {
            panel->setStatus(static_cast<CameraAssignedState>(state));
            EXPECT_TRUE(panel->statusIconMain()->pixmap(Qt::ReturnByValue).isNull()) << state;
            EXPECT_TRUE(panel->statusIconBottom()->pixmap(Qt::ReturnByValue).isNull()) << state;
        }
        panel->setStatus(CAMERA_STATE_BUFFERING);
        QTimerEvent buffering(panel->bufferingTimerId());
        for (int i = 0; i < 12; ++i) {
            QCoreApplication::sendEvent(panel, &buffering);
        }
        panel->setStatus(CAMERA_STATE_CONNECTING);
        QTimerEvent connectingTick(panel->connectingTimerId());
        QCoreApplication::sendEvent(panel, &connectingTick);
        EXPECT_EQ(panel->statusIconMain()->toolTip(), QStringLiteral("Connecting"));
        EXPECT_TRUE(WaitPlaying(bare));
    }
    cameraPanelImages = kept;
}

TEST_F(CameraSession, EachPictureShowsItsTimeInTheRepaintThatShowsThePicture)
{
    recsim::RecorderSimulator& sim = StartRecorder(Recorder(2));
    ASSERT_TRUE(Login(sim));

    // A view's tile has no poll of its own; here no view polls it either: the
    // pictures alone bring their times.
    CameraPanel* unpolled = MakeTile(400, 300, true, false);
    ASSERT_TRUE(unpolled->assignChannel(Channel(sim, 0), 0, false));
    CameraIndicatorPanel* overlay = unpolled->indicatorPanel();
    QLabel* label = overlay->form().timestampLabel;
    VideoWidget* video = unpolled->videoWidget();
    std::set<QString> texts;
    ASSERT_TRUE(WaitFor(
        [&] {
            rsplay::Surface surface;
            if (video->paintedSerial() != 0 && rsplay::GetWindowSurface(video->windowId(), surface) &&
                surface.serial == video->paintedSerial() && overlay->shownDateTime() == ShownTimeOf(surface.timeUs)) {
                texts.insert(label->text());
            }
            return texts.size() >= 3;
        },
        60000))
        << "times seen with their pictures: " << texts.size();
    EXPECT_TRUE(label->isVisible());

    // Once the pictures stop, a time given again in the same tenth changes
    // nothing, but a new date format or a language change shows it anew.
    unpolled->suspend(false, QStringLiteral("test"));
    ASSERT_FALSE(unpolled->isShowingVideo());
    const QDateTime noon(QDate(2026, 3, 4), QTime(12, 0, 1, 250), Qt::UTC);
    // Kept as 12:00:01 plus 2 ms, read as 12:00:01.2: the tenth as one digit.
    const QDateTime kept(QDate(2026, 3, 4), QTime(12, 0, 1, 200), Qt::UTC);
    overlay->setDateTime(noon, false, false);
    const QString shortText = label->text();
    EXPECT_EQ(shortText, QuorelDateTime(kept, 4).toString());
    EXPECT_TRUE(shortText.contains(QLatin1String(":01.2"))) << shortText.toStdString();
    label->setText(QStringLiteral("x"));
    overlay->setDateTime(noon.addMSecs(30), false, false);
    EXPECT_EQ(label->text(), QStringLiteral("x")) << "the same tenth: no new text";
    Set("cs_dateformat", 5);
    overlay->setDateTime(noon, false, false);
    EXPECT_EQ(label->text(), QuorelDateTime(kept, 5).toString());
    EXPECT_NE(label->text(), shortText);
    QEvent languageChange(QEvent::LanguageChange);
    QCoreApplication::sendEvent(overlay, &languageChange);
    overlay->setDateTime(noon, false, false);
    EXPECT_EQ(label->text(), QuorelDateTime(kept, 5).toString());
    overlay->setDateTime(QDateTime(), true, false);
    EXPECT_EQ(label->text(), QStringLiteral("NO VIDEO"));
    overlay->setDateTime(noon, false, false);
    EXPECT_EQ(label->text(), QuorelDateTime(kept, 5).toString());

    // With the tile's own poll as well: one repaint for each new picture and
    // its time, none for the time alone (a few spare for the start).
    CameraPanel* polled = PlayingTile(sim, 1);
    ASSERT_TRUE(polled->indicatorPanel()->form().timestampLabel->isVisible());
    ASSERT_TRUE(WaitFor([&] { return polled->videoWidget()->paintedSerial() != 0; }));
    PaintTally tally(polled->videoWidget());
    ASSERT_TRUE(WaitFor([&] { return tally.pictures >= 40; }, 120000)) << tally.pictures;
    EXPECT_LE(tally.paints, tally.pictures + tally.pictures / 10 + 3) << tally.pictures << " pictures";
}

TEST_F(CameraSession, OverlayLabelsPaintAsLabelsDoOverChangingPictures)
{
    // The same picture and label twice, side by side in overlays as the tiles
    // have them: once a plain label, once the overlay's own, which keeps what
    // it painted. Up to 2 of 255 apart: the kept label is laid over the
    // picture in one step, the plain one painted on it in two.
    QWidget window;
    window.resize(640, 120);
    Backdrop* pictures[2] = {};
    QLabel* labels[2] = {};
    QFrame* overlays[2] = {};
    for (int n = 0; n < 2; ++n) {
        overlays[n] = new QFrame(&window);
        overlays[n]->setObjectName(QStringLiteral("CameraIndicatorPanel"));
        overlays[n]->setGeometry(320 * n, 0, 320, 120);
        pictures[n] = new Backdrop(overlays[n]);
        pictures[n]->setGeometry(0, 0, 320, 120);
        labels[n] = plainLabel(n == 0 ? new QLabel(overlays[n]) : new OverlayLabel(overlays[n]));
        labels[n]->setProperty("class", QStringLiteral("Title"));
        labels[n]->setText(QStringLiteral("12:34:56 13.12.2026"));
        labels[n]->move(10, 40);
        labels[n]->adjustSize();
    }
    window.show();
    const std::vector<std::pair<const char*, std::function<void(QLabel*, Backdrop*)>>> changes = {
        {"shown", [](QLabel*, Backdrop*) {}},
        {"a new picture", [](QLabel*, Backdrop* picture) { picture->phase = 3; picture->update(); }},
        {"another new picture", [](QLabel*, Backdrop* picture) { picture->phase = 5; picture->update(); }},
        {"a new text", [](QLabel* label, Backdrop*) { label->setText(QStringLiteral("NO VIDEO")); }},
        {"a new size", [](QLabel* label, Backdrop*) { label->resize(220, 30); }},
        {"centred", [](QLabel* label, Backdrop*) { label->setAlignment(Qt::AlignCenter); }},
        {"disabled", [](QLabel* label, Backdrop*) { label->setEnabled(false); }},
        {"enabled", [](QLabel* label, Backdrop*) { label->setEnabled(true); }},
        {"a margin", [](QLabel* label, Backdrop*) { label->setMargin(3); }},
        {"a font", [](QLabel* label, Backdrop*) { label->setFont(QFont(QStringLiteral("Sans"), 15)); }},
        {"right to left", [](QLabel* label, Backdrop*) { label->setText(QString::fromUtf8("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d 1")); }},
        {"another style",
         [](QLabel* label, Backdrop*) {
             label->setStyleSheet(QStringLiteral("QLabel { color: #ffff00; background-color: rgba(200, 24, 29, 100); "
                                                 "border: 1px solid red; border-radius: 5px; padding: 2px 6px; }"));
         }},
        {"a new picture again", [](QLabel*, Backdrop* picture) { picture->phase = 8; picture->update(); }},
    };
    for (const auto& change : changes) {
        for (int n = 0; n < 2; ++n) {
            change.second(labels[n], pictures[n]);
        }
        QCoreApplication::processEvents();
        const QImage shown = window.grab().toImage();
        const QImage plain = shown.copy(0, 0, 320, 120);
        const QImage kept = shown.copy(320, 0, 320, 120);
        EXPECT_LE(LargestDifference(plain, kept), 2) << change.first;
        EXPECT_TRUE(NotUniform(kept.copy(labels[1]->geometry()))) << change.first;
    }
}

// Tiles playing side by side in one window, their overlay showing names and
// the picture's time: a new picture paints itself, its bars and the labels
// over it, never the tile's frame or the window's ground beneath it, and the
// window's new pictures share paint passes.
TEST_F(CameraSession, PlayingTilesPaintNothingUnderTheirPictures)
{
    recsim::RecorderSimulator& sim = StartRecorder(Recorder(4));
    ASSERT_TRUE(Login(sim));
    QWidget window;
    window.setPalette(QPalette(Qt::black));
    window.setAutoFillBackground(true);
    window.resize(1000, 600);
    std::vector<CameraPanel*> shown;
    for (int n = 0; n < 4; ++n) {
        auto* tile = new CameraPanel(&window, nullptr, boost::weak_ptr<CameraPanelHost>(host), true);
        tile->setGeometry((n % 2) * 500, (n / 2) * 300, 500, 300);
        shown.push_back(tile);
    }
    window.show();
    for (int n = 0; n < 4; ++n) {
        ASSERT_TRUE(shown[size_t(n)]->assignChannel(Channel(sim, n), 0, false));
    }
    for (CameraPanel* tile : shown) {
        ASSERT_TRUE(WaitPlaying(tile));
        ASSERT_TRUE(WaitFor([&] { return tile->videoWidget()->paintedSerial() != 0; }));
        QLabel* time = tile->indicatorPanel()->form().timestampLabel;
        ASSERT_TRUE(time->isVisible());
        // The picture's time, no longer "SYNCING...".
        ASSERT_TRUE(WaitFor([&] { return time->text().contains(QLatin1Char(':')); }));
    }
    QCoreApplication::sendPostedEvents();
    PaintLog census(&window);
    const auto pictures = [&] {
        int sum = 0;
        for (CameraPanel* tile : shown) {
            sum += census.paints[tile->videoWidget()];
        }
        return sum;
    };
    ASSERT_TRUE(WaitFor([&] { return pictures() >= 150; }, 60000));
    EXPECT_EQ(census.paints[&window], 0);
    for (CameraPanel* tile : shown) {
        EXPECT_EQ(census.paints[tile], 0) << "the tile's frame and ground";
    }
    EXPECT_LT(census.passes, pictures());
}
