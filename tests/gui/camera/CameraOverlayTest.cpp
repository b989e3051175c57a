// The tile's other half: painting, the overlay's status pictures and
// animations, and the mouse actions with synthetic events on a playing tile.

#include "CameraTestSupport.h"

#include "CameraAction.h"
#include "CameraIndicatorPanel.h"
#include "MimeHelper.h"
#include "VideoWidget.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QWheelEvent>

using namespace cameratest;

namespace {

// Uses one point as both the local and the global position. As in Qt's own events, a move has no
// button of its own and names the held ones in `buttons`, while a release names its button but no
// longer lists it as held.
QMouseEvent Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    return QMouseEvent(type, QPointF(at), QPointF(at), button, buttons, Qt::NoModifier);
}

class CameraOverlay : public ClientSuite
{
};

}  // namespace

TEST_F(CameraOverlay, CursorTableAndOneSharedActionPerMode)
{
    // Rows follow the numeric order of the modes, columns the flag passed to cameraActionCursor: 0
    // for false, 1 for true. Only the second row differs between the two, with the hand closing. A
    // mode added without a row here would be expected to have the arrow, since missing elements
    // become zero and Qt::ArrowCursor is 0.
    const Qt::CursorShape expected[CAMERA_ACTION_COUNT][2] = {
        {Qt::ArrowCursor, Qt::ArrowCursor},         {Qt::OpenHandCursor, Qt::ClosedHandCursor},
        {Qt::CrossCursor, Qt::CrossCursor},         {Qt::CrossCursor, Qt::CrossCursor},
        {Qt::CrossCursor, Qt::CrossCursor},         {Qt::ArrowCursor, Qt::ArrowCursor},
    };
    for (int mode = 0; mode < CAMERA_ACTION_COUNT; ++mode) {
        EXPECT_EQ(cameraActionCursor(mode, false), expected[mode][0]) << mode;
        EXPECT_EQ(cameraActionCursor(mode, true), expected[mode][1]) << mode;
        // Compares pointers: two calls must give the same object, so whatever an action object
        // stores is common to its users.
        EXPECT_EQ(cameraAction(mode), cameraAction(mode));
    }
    EXPECT_NE(dynamic_cast<CameraZoomAction*>(cameraAction(CAMERA_ACTION_ZOOM_IN)), nullptr);
    EXPECT_NE(dynamic_cast<CameraDummyAction*>(cameraAction(CAMERA_ACTION_NONE)), nullptr);
}

TEST_F(CameraOverlay, PaintingByStateAndSelection)
{
    CameraPanel* tile = MakeTile(200, 150);
    QImage empty = tile->grab().toImage();
    EXPECT_EQ(QColor(empty.pixel(1, 1)), QColor("#29292c")) << "the frame";
    tile->setSelected(true);
    QImage selected = tile->grab().toImage();
    EXPECT_EQ(QColor(selected.pixel(1, 1)), QColor("#0099FF"));
    // Pixels count from zero, so 199,149 is the bottom right corner of a 200 by 150 tile; the
    // selection frame must reach it.
    EXPECT_EQ(QColor(selected.pixel(199, 149)).name(), QColor("#0099FF").name());
    // The background and the logo fill an empty tile: not black inside.
    EXPECT_NE(QColor(empty.pixel(100, 75)), QColor(Qt::black));

    recsim::RecorderSimulator& sim = StartRecorder(Recorder(1));
    ASSERT_TRUE(Login(sim));
    sim.Stop();
    // The channel is assigned only after the client has noticed the lost recorder. Assigned
    // earlier, the tile could start to play instead of staying pending.
    ASSERT_TRUE(WaitFor([&] { return !IsLoggedIn(sim); }));
    const ChannelInfo channel = Channel(sim, 0);
    CameraPanel* pending = MakeTile(200, 150);
    pending->assignChannel(channel, 0, false);
    EXPECT_TRUE(pending->isPending());
    const QImage black = pending->grab().toImage();
    EXPECT_EQ(QColor(black.pixel(20, 20)), QColor(Qt::black));
    CameraIndicatorPanel* overlay = pending->indicatorPanel();
    EXPECT_EQ(overlay->statusIconMain()->toolTip(), QStringLiteral("Pending"));
    // The tag selects the QLabel overload that returns the pixmap by value; a null pixmap would
    // mean that no picture was set.
    EXPECT_FALSE(overlay->statusIconMain()->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_EQ(overlay->mask(), QRegion(overlay->rect())) << "covers the whole tile unless playing";
}

TEST_F(CameraOverlay, StatusAnimationsAndTimeStamp)
{
    recsim::RecorderSimulator& sim = StartRecorder(Recorder(1));
    ASSERT_TRUE(Login(sim));
    CameraPanel* tile = MakeTile(400, 300);
    ASSERT_TRUE(tile->assignChannel(Channel(sim, 0), 0, false));
    CameraIndicatorPanel* overlay = tile->indicatorPanel();
    ASSERT_TRUE(WaitPlaying(tile));
    EXPECT_FALSE(overlay->isBufferingAnimationActive());
    // From here the statuses are set on the overlay directly, past the tile's connection, so each
    // picture and animation can be checked without bringing the stream into that state. Every
    // change must also end the animation of the status before it.
    overlay->setStatus(CAMERA_STATE_BUFFERING);
    EXPECT_TRUE(overlay->isBufferingAnimationActive());
    EXPECT_EQ(overlay->statusIconBottom()->toolTip(), QStringLiteral("Buffering"));
    overlay->setStatus(CAMERA_STATE_CONNECTING);
    EXPECT_FALSE(overlay->isBufferingAnimationActive());
    EXPECT_TRUE(overlay->isConnectingAnimationActive());
    overlay->setStatus(CAMERA_STATE_NO_STREAM);
    EXPECT_FALSE(overlay->isConnectingAnimationActive());
    EXPECT_EQ(overlay->statusIconMain()->toolTip(), QStringLiteral("No Stream"));
    overlay->setStatus(CAMERA_STATE_ACCESS_DENIED);
    EXPECT_EQ(overlay->statusIconMain()->toolTip(), QStringLiteral("Access Denied"));

    // 12:00:00.567 is kept as 12:00:00 plus 5 ms.
    overlay->setDateTime(QDateTime(QDate(2024, 5, 6), QTime(12, 0, 0, 567), Qt::UTC), false, false);
    // Only the tenths of a second are kept, and they are stored in the millisecond field: 567 ms
    // gives 5, not 500.
    EXPECT_EQ(overlay->shownDateTime(), QDateTime(QDate(2024, 5, 6), QTime(12, 0, 0, 5), Qt::UTC));
    // The last flag marks the device as busy, and the next call without it takes the mark away.
    // With an invalid time the middle flag picks the text: set, it says there is no video; clear,
    // that the tile is still syncing.
    overlay->setDateTime(QDateTime(), false, true);
    EXPECT_TRUE(overlay->isDeviceBusy());
    overlay->setDateTime(QDateTime(), true, false);
    EXPECT_FALSE(overlay->isDeviceBusy());
    EXPECT_EQ(overlay->form().timestampLabel->text(), QStringLiteral("NO VIDEO"));
    overlay->setDateTime(QDateTime(), false, false);
    EXPECT_EQ(overlay->form().timestampLabel->text(), QStringLiteral("SYNCING..."));

    // "Live" only while the tile plays back; "Playback" never.
    overlay->preparePlaybackMenuBeforeShow();
    EXPECT_FALSE(overlay->liveAction()->isVisible());
    EXPECT_FALSE(overlay->playbackAction()->isVisible());
}

TEST_F(CameraOverlay, MouseActionsZoomPanAndDragOnAPlayingTile)
{
    recsim::RecorderSimulator& sim = StartRecorder(Recorder(1));
    ASSERT_TRUE(Login(sim));
    CameraPanel* tile = MakeTile(400, 300);
    ASSERT_TRUE(tile->assignChannel(Channel(sim, 0), 0, false));
    ASSERT_TRUE(WaitPlaying(tile));
    // A playing state alone does not show that a picture has been placed, so no mouse event is
    // sent until its rectangle has a width.
    ASSERT_TRUE(WaitFor([&] { return tile->connection()->sink()->GetPictureRect().Width() > 0; }));
    CameraConnection& c = *tile->connection();

    // Zoom in: a green band while moving, a zoom on release.
    tile->setActionMode(CAMERA_ACTION_ZOOM_IN, false, "test");
    EXPECT_EQ(tile->videoWidget()->cursor().shape(), Qt::CrossCursor);
    QMouseEvent press = Mouse(QEvent::MouseButtonPress, QPoint(100, 80), Qt::LeftButton, Qt::LeftButton);
    tile->doMousePress(&press);
    QMouseEvent move = Mouse(QEvent::MouseMove, QPoint(200, 160), Qt::NoButton, Qt::LeftButton);
    tile->doMouseMove(&move);
    // Outline and fill share one green; only the last value differs, 255 for the outline and 128
    // for the fill.
    EXPECT_EQ(c.highlightOutline(), cameraColorWord(0, 128, 0, 255));
    EXPECT_EQ(c.highlightFill(), cameraColorWord(0, 128, 0, 128));
    QMouseEvent release = Mouse(QEvent::MouseButtonRelease, QPoint(200, 160), Qt::LeftButton, Qt::NoButton);
    tile->doMouseRelease(&release);
    // A default VideoRect stands for "no zoom" and "no highlight". The release must do both: apply
    // the zoom and take the band away.
    EXPECT_NE(c.zoom(), VideoRect());
    EXPECT_EQ(c.highlight(), VideoRect());

    // A double click resets; a band under 5 px keeps its frame and does not zoom.
    QMouseEvent dbl = Mouse(QEvent::MouseButtonDblClick, QPoint(10, 10), Qt::LeftButton, Qt::LeftButton);
    tile->doMouseDblClick(&dbl);
    EXPECT_EQ(c.zoom(), VideoRect());
    tile->doMousePress(&press);
    // The press was at 100,80, so this band is 2 by 1 px, below the limit in both directions.
    QMouseEvent small = Mouse(QEvent::MouseMove, QPoint(102, 81), Qt::NoButton, Qt::LeftButton);
    tile->doMouseMove(&small);
    QMouseEvent smallRelease = Mouse(QEvent::MouseButtonRelease, QPoint(102, 81), Qt::LeftButton, Qt::NoButton);
    tile->doMouseRelease(&smallRelease);
    EXPECT_EQ(c.zoom(), VideoRect());
    EXPECT_NE(c.highlight(), VideoRect());
    // Removes the frame that the small band left behind, so the steps below start without one.
    tile->clearHighlight();

    // The wheel zooms around the pointer; a right press does nothing.
    QWheelEvent wheel(QPointF(200, 150), QPointF(200, 150), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // An angle of 120 is one notch of a usual wheel. The pointer is at the middle of the 400 by
    // 300 tile, so picture remains hidden on both sides, which the pan below needs.
    tile->doMouseWheel(&wheel);
    EXPECT_LT(c.zoom().Width(), 1.0);
    // A copy, not a reference: it is the baseline for the right presses and for the pan, both of
    // which are compared with the zoom at this moment.
    const VideoRect wheeled = c.zoom();
    QMouseEvent right = Mouse(QEvent::MouseButtonPress, QPoint(50, 50), Qt::RightButton, Qt::RightButton);
    for (int mode = 0; mode < CAMERA_ACTION_COUNT; ++mode) {
        tile->setActionMode(static_cast<CameraActionMode>(mode), false, "test");
        tile->doMousePress(&right);
    }
    EXPECT_EQ(c.zoom(), wheeled);

    // Pan moves the shown part against the mouse.
    tile->setActionMode(CAMERA_ACTION_PAN, false, "test");
    QMouseEvent panPress = Mouse(QEvent::MouseButtonPress, QPoint(200, 150), Qt::LeftButton, Qt::LeftButton);
    tile->doMousePress(&panPress);
    QMouseEvent panMove = Mouse(QEvent::MouseMove, QPoint(180, 150), Qt::NoButton, Qt::LeftButton);
    tile->doMouseMove(&panMove);
    // The mouse went 20 px to the left, from 200 to 180, so the shown part moves right and its
    // left edge grows.
    EXPECT_GT(c.zoom().left, wheeled.left);

    // A drag starts only past the start distance, with the tile's registry id.
    std::vector<std::pair<CameraPanel*, quint64>> drags;
    // Takes the place of the real drag, so the test needs no drop target. The runner owns the mime
    // data it is handed and has to delete it, after reading back the channel and the id.
    CameraDragAction::setDragRunner([&](CameraPanel* source, QMimeData* data) {
        ChannelInfo carried;
        quint64 id = 0;
        EXPECT_TRUE(readChannelMimeData(data, carried, id));
        EXPECT_TRUE(carried == tile->channel());
        drags.emplace_back(source, id);
        delete data;
    });
    tile->setActionMode(CAMERA_ACTION_DRAG, false, "test");
    tile->doMousePress(&panPress);
    QMouseEvent near = Mouse(QEvent::MouseMove, QPoint(201, 150), Qt::NoButton, Qt::LeftButton);
    tile->doMouseMove(&near);
    EXPECT_TRUE(drags.empty());
    // Computed from the application's setting, as the distance can differ between systems. With a
    // distance of 10 the move ends at x 211, 11 px from the press at 200; the move before it went
    // only 1 px.
    QMouseEvent far = Mouse(QEvent::MouseMove, QPoint(200 + QApplication::startDragDistance() + 1, 150),
                            Qt::NoButton, Qt::LeftButton);
    tile->doMouseMove(&far);
    ASSERT_EQ(drags.size(), 1u);
    EXPECT_EQ(drags[0].first, tile);
    EXPECT_EQ(drags[0].second, tile->dragSourceId());
    // The runner is static and outlasts this test, while the lambda refers to the test's local
    // variables, so an empty runner is put back.
    CameraDragAction::setDragRunner(CameraDragAction::DragRunner());
}

TEST_F(CameraOverlay, NamesOfARestoredChannelAndThroughALanguageChange)
{
    // A stored view's channel carries no stream flags: the tile goes to No
    // Stream, then plays once the client's channel arrives, and is named
    // all the same. At login the user's language is loaded after the views
    // are restored: the overlay's form is translated again and keeps the names.
    recsim::RecorderSimulator& sim = StartRecorder(Recorder(1));
    const std::string serverName = "Recorder at the gate";
    client->AddServer(ServerConnectionInfoEx("127.0.0.1", sim.Port(), "", "", serverName, kLogin, kPassword, 0,
                                             CONNECTION_METHOD_IP));
    ASSERT_TRUE(WaitFor([&] { return IsLoggedIn(sim); }));
    CameraPanel* tile = MakeTile(400, 300);
    ChannelInfo stored = Channel(sim, 0);
    // Changes only the test's copy; the client's own channel keeps its stream, which is what lets
    // the tile play later.
    stored.chan.clear_live_stream();
    ASSERT_TRUE(tile->assignChannel(stored, 0, false));
    EXPECT_EQ(tile->state(), CAMERA_STATE_NO_STREAM);
    ASSERT_TRUE(WaitPlaying(tile));
    const CameraIndicatorPanel::Form& f = tile->indicatorPanel()->form();
    const QString camera = tile->channelName();
    // An empty name would let the comparisons below pass on a label that lost its text.
    ASSERT_FALSE(camera.isEmpty());
    ASSERT_EQ(f.serverNameLabel->text(), QString::fromStdString(serverName));
    ASSERT_EQ(f.cameraNameLabel->text(), camera);

    QEvent change(QEvent::LanguageChange);
    // sendEvent delivers the event before it returns, so the labels can be read at once.
    QCoreApplication::sendEvent(tile, &change);
    EXPECT_EQ(f.serverNameLabel->text(), QString::fromStdString(serverName));
    EXPECT_EQ(f.cameraNameLabel->text(), camera);

    // The time's text says again what it said: a tile no picture comes to any more
    // (its recorder gone) is never told it again, and kept the form's placeholder.
    const QString placeholder = CameraIndicatorPanel::tr("00:00:00 00.00.00 0000000000");
    const QDateTime picture(QDate(2026, 12, 16), QTime(11, 22, 33), Qt::UTC);
    struct Said {
        const char* what;
        QDateTime time;
        bool noData;
    };
    // One case for each kind of text the label can hold: "NO VIDEO" for no record, "SYNCING..."
    // while waiting, and a formatted time.
    for (const Said& said : {Said{"no record", QDateTime(), true}, Said{"waiting", QDateTime(), false},
                             Said{"a picture's time", picture, false}}) {
        SCOPED_TRACE(said.what);
        tile->indicatorPanel()->setDateTime(said.time, said.noData, false);
        const QString before = f.timestampLabel->text();
        // If the label still held the placeholder here, the comparison after the event could not
        // tell a kept text from a reset one.
        ASSERT_NE(before, placeholder);
        QCoreApplication::sendEvent(tile, &change);
        EXPECT_EQ(f.timestampLabel->text().toStdString(), before.toStdString());
    }

    // A removed channel clears the names; a language change brings no placeholder back.
    tile->removeChannel();
    tile->indicatorPanel()->clear();
    QCoreApplication::sendEvent(tile, &change);
    // Qt treats a null and an empty string as equal, so either passes.
    EXPECT_EQ(f.serverNameLabel->text(), QString());
    EXPECT_EQ(f.cameraNameLabel->text(), QString());
}
