// The video widgets' hand-off of new pictures to the GUI thread: every picture
// drawn is shown (the latest of each window), widgets with new pictures are
// painted together in one paint pass, at most one pass per display frame, and
// nothing under the pictures is painted with them.


#include "FramePacer.h"
#include "PaintLog.h"
#include "RsWindowSurfaces.h"
#include "VideoWidget.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QTest>
#include <QWidget>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Turns the event loop until the condition holds or the time is up.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 20000)
{
    return QTest::qWaitFor(condition, timeoutMs);
}


// A window like a camera view: an opaque black ground and a grid of video widgets.
struct Grid {
    explicit Grid(int columns)
    {
        window.setPalette(QPalette(Qt::black));
        window.setAutoFillBackground(true);
        window.resize(640, 480);
        for (int n = 0; n < columns * columns; ++n) {
            auto* video = new VideoWidget(&window);
            const int c = n % columns;
            const int r = n / columns;
            video->setGeometry(QRect(c * 640 / columns, r * 480 / columns, 640 / columns, 480 / columns));
            videos.push_back(video);
        }
    }

    // Shows the window and waits for its first paint; the log starts after it.
    // The widgets cover the window: its ground is never painted.
    bool ShowAndSettle(PaintLog& log)
    {
        window.show();
        const bool shown = WaitFor([&] {
            for (VideoWidget* video : videos) {
                if (log.paints[video] == 0) {
                    return false;
                }
            }
            return true;
        });
        QCoreApplication::processEvents();
        log.passes = 0;
        log.paints.clear();
        return shown;
    }

    // A picture drawn into the widget's window, as the player draws it (the
    // listener runs on the drawing thread); its serial, which counts the
    // window's pictures.
    static uint64_t Draw(VideoWidget* video)
    {
        rsplay::Surface surface;
        surface.picture = QImage(video->size(), QImage::Format_RGB32);
        surface.picture.fill(Qt::darkCyan);
        surface.drawn = QRect(QPoint(0, 0), video->size());
        rsplay::RsWindowSurfaces::Instance().Publish(video->windowId(), surface);
        return rsplay::GetWindowSurface(video->windowId(), surface) ? surface.serial : 0;
    }

    bool AllPainted(uint64_t serial) const
    {
        for (VideoWidget* video : videos) {
            if (video->paintedSerial() != serial) {
                return false;
            }
        }
        return true;
    }

    QWidget window;
    std::vector<VideoWidget*> videos;
};

}  // namespace

// Pictures of every widget drawn on another thread as fast as it can: each
// widget ends showing its last picture, in fewer passes than pictures, at most
// one a display frame; the window's ground is never painted again.
TEST(FramePacer, PicturesOfManyWidgetsShareThePassesOfTheFramesTheyCameIn)
{
    struct Case {
        int columns;
        int rounds;
    };
    const Case cases[] = {{1, 40}, {2, 40}, {4, 25}, {6, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns);
        Grid grid(c.columns);
        PaintLog log(&grid.window);
        ASSERT_TRUE(grid.ShowAndSettle(log));
        QElapsedTimer elapsed;
        elapsed.start();
        std::thread player([&] {
            for (int round = 1; round <= c.rounds; ++round) {
                for (VideoWidget* video : grid.videos) {
                    Grid::Draw(video);
                }
            }
        });
        player.join();
        ASSERT_TRUE(WaitFor([&] { return grid.AllPainted(uint64_t(c.rounds)); }));
        const qint64 ns = elapsed.nsecsElapsed();
        const int pictures = c.rounds * int(grid.videos.size());
        EXPECT_GE(log.passes, 1);
        EXPECT_LE(log.passes - 1, ns / FramePacer::instance()->frameNs());
        EXPECT_LT(log.passes, pictures);
        EXPECT_EQ(log.paints[&grid.window], 0) << "painted under the pictures";
        for (VideoWidget* video : grid.videos) {
            EXPECT_LE(log.paints[video], log.passes);
        }
    }
}

// Pictures of many widgets that come far faster than the display frames (a
// recorder flooding its tiles): here each widget's next picture is drawn as
// soon as its last is handed on, so one is always waiting for the next frame,
// however the machine's load delays the threads. The GUI thread is woken for
// them once a frame, not once for the pictures and again for the frame they
// wait for; every widget ends showing its latest picture.
TEST(FramePacer, PicturesFasterThanTheFramesWakeTheGuiThreadOnceAFrame)
{
    Grid grid(4);
    PaintLog log(&grid.window);
    ASSERT_TRUE(grid.ShowAndSettle(log));
    const std::shared_ptr<FramePacer> pacer = FramePacer::instance();
    const quint64 handOffs = pacer->handOffs();
    constexpr quint64 kHandOffs = 60;
    std::vector<uint64_t> last(grid.videos.size(), 0);
    for (size_t n = 0; n < grid.videos.size(); ++n) {
        VideoWidget* video = grid.videos[n];
        QObject::connect(video, &VideoWidget::pictureArrived, video, [&, video, n] {
            if (pacer->handOffs() - handOffs < kHandOffs) {
                last[n] = Grid::Draw(video);
            }
        });
    }
    const quint64 wakeUps = pacer->wakeUps();
    for (size_t n = 0; n < grid.videos.size(); ++n) {
        last[n] = Grid::Draw(grid.videos[n]);
    }
    ASSERT_TRUE(WaitFor([&] { return pacer->handOffs() - handOffs >= kHandOffs; }, 60000));
    EXPECT_TRUE(WaitFor([&] {
        for (size_t n = 0; n < grid.videos.size(); ++n) {
            if (grid.videos[n]->paintedSerial() != last[n]) {
                return false;
            }
        }
        return true;
    }, 60000));
    const quint64 handed = pacer->handOffs() - handOffs;
    const quint64 woken = pacer->wakeUps() - wakeUps;
    EXPECT_EQ(kHandOffs, handed);
    // Besides one a frame: the wake-up of the first pictures, and the frame
    // after the last, which finds none.
    EXPECT_LE(woken, handed + 2) << woken << " wake-ups for " << handed << " hand-offs";
    EXPECT_EQ(log.paints[&grid.window], 0);
}

// A picture drawn right after the one before was painted waits for the next
// display frame: from the first picture's drawing to the second's paint there
// is at least a frame, however the machine's load delays either.
TEST(FramePacer, APictureAfterAPaintWaitsForTheNextFrame)
{
    Grid grid(2);
    PaintLog log(&grid.window);
    ASSERT_TRUE(grid.ShowAndSettle(log));
    const qint64 frameNs = FramePacer::instance()->frameNs();
    QElapsedTimer clock;
    clock.start();
    for (int n = 0; n < 20; ++n) {
        VideoWidget* video = grid.videos[size_t(n) % grid.videos.size()];
        const qint64 firstDrawn = clock.nsecsElapsed();
        const uint64_t first = Grid::Draw(video);
        ASSERT_TRUE(WaitFor([&] { return video->paintedSerial() == first; }));
        const uint64_t second = Grid::Draw(video);
        ASSERT_TRUE(WaitFor([&] { return video->paintedSerial() == second; }));
        EXPECT_GE(clock.nsecsElapsed() - firstDrawn, frameNs) << n;
    }
}

// New pictures of every widget at once make one pass, each widget painted
// once; a widget that goes away with its picture still to be painted is left out.
TEST(FramePacer, ABatchIsOnePassAndAWidgetGoneIsLeftOut)
{
    Grid grid(4);
    PaintLog log(&grid.window);
    ASSERT_TRUE(grid.ShowAndSettle(log));
    auto* gone = new VideoWidget;
    gone->resize(64, 48);
    for (VideoWidget* video : grid.videos) {
        Grid::Draw(video);
    }
    Grid::Draw(gone);
    delete gone;
    ASSERT_TRUE(WaitFor([&] { return grid.AllPainted(1); }));
    // Nothing else is due: a second pass would have come by now, had one been asked for.
    QCoreApplication::processEvents();
    EXPECT_EQ(log.passes, 1);
    for (VideoWidget* video : grid.videos) {
        EXPECT_EQ(log.paints[video], 1);
    }
    EXPECT_EQ(log.paints[&grid.window], 0);
}

// Many pictures of every widget drawn between two display frames (a recorder
// sending ten times its rate): one pass paints each widget once, with its
// latest picture; the others were replaced while they waited and are counted.
TEST(FramePacer, PicturesBetweenTwoFramesArePaintedOnceTheRestCounted)
{
    Grid grid(4);
    PaintLog log(&grid.window);
    ASSERT_TRUE(grid.ShowAndSettle(log));
    struct Case {
        int pictures;  // per widget, before the GUI thread turns again
    };
    const Case cases[] = {{1}, {2}, {10}, {250}};
    uint64_t serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pictures);
        std::vector<uint64_t> superseded;
        for (VideoWidget* video : grid.videos) {
            superseded.push_back(video->supersededPictures());
        }
        log.passes = 0;
        log.paints.clear();
        // The GUI thread does not turn until every picture is drawn.
        std::thread player([&] {
            for (int n = 0; n < c.pictures; ++n) {
                for (VideoWidget* video : grid.videos) {
                    Grid::Draw(video);
                }
            }
        });
        player.join();
        serial += uint64_t(c.pictures);
        ASSERT_TRUE(WaitFor([&] { return grid.AllPainted(serial); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(1, log.passes);
        for (size_t n = 0; n < grid.videos.size(); ++n) {
            EXPECT_EQ(1, log.paints[grid.videos[n]]);
            EXPECT_EQ(uint64_t(c.pictures - 1), grid.videos[n]->supersededPictures() - superseded[n]);
        }
        EXPECT_EQ(0, log.paints[&grid.window]);
    }
}

// A player's thread telling of its picture never holds the painting thread:
// while a window's listener runs (here: until the test lets it go), the
// surfaces of every window can be read.
TEST(FramePacer, AListenerRunningHoldsNoReaderOfTheSurfaces)
{
    rsplay::RsWindowSurfaces& surfaces = rsplay::RsWindowSurfaces::Instance();
    const RsWindow slow = RsWindow(0x51570000ABC1ULL);
    const RsWindow other = RsWindow(0x51570000ABC2ULL);
    std::mutex mutex;
    std::condition_variable changed;
    bool inListener = false;
    bool released = false;
    bool waitRanOut = false;
    surfaces.SetListener(slow, [&] {
        std::unique_lock<std::mutex> lock(mutex);
        inListener = true;
        changed.notify_all();
        // Bounded: on a failure the test ends rather than hangs.
        waitRanOut = !changed.wait_for(lock, std::chrono::seconds(30), [&] { return released; });
    });
    rsplay::Surface picture;
    picture.picture = QImage(64, 48, QImage::Format_RGB32);
    picture.drawn = QRect(0, 0, 64, 48);
    surfaces.Publish(other, picture);
    std::thread player([&] { surfaces.Publish(slow, picture); });
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return inListener; }));
    }
    // Read from here while the listener still runs.
    bool read = false;
    std::thread reader([&] {
        rsplay::Surface out;
        read = surfaces.Get(slow, out) && surfaces.Get(other, out);
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    });
    reader.join();
    player.join();
    EXPECT_TRUE(read);
    EXPECT_FALSE(waitRanOut) << "the reader waited for the listener";
    surfaces.Forget(slow);
    surfaces.Forget(other);
}

// A widget whose new picture runs an event loop (a slot that opens a dialog,
// say) lets the next batch be handed on inside its own: the rest of its own
// batch is still painted, and so is every widget of the inner one.
TEST(FramePacer, AnEventLoopInsideAHandOffLeavesNoWidgetUnpainted)
{
    Grid grid(2);
    PaintLog log(&grid.window);
    ASSERT_TRUE(grid.ShowAndSettle(log));
    VideoWidget* nesting = grid.videos[0];
    bool nested = false;
    QObject::connect(nesting, &VideoWidget::pictureArrived, nesting, [&] {
        if (nested) {
            return;
        }
        nested = true;
        // Another widget's picture comes in and is handed on while this
        // widget's batch is still being handed on.
        const uint64_t inner = Grid::Draw(grid.videos[3]);
        EXPECT_TRUE(WaitFor([&] { return grid.videos[3]->paintedSerial() == inner; }));
    });
    for (size_t n = 0; n < 3; ++n) {
        Grid::Draw(grid.videos[n]);
    }
    ASSERT_TRUE(WaitFor([&] { return nested; }));
    EXPECT_TRUE(WaitFor([&] {
        return grid.videos[0]->paintedSerial() == 1 && grid.videos[1]->paintedSerial() == 1 &&
               grid.videos[2]->paintedSerial() == 1 && grid.videos[3]->paintedSerial() == 1;
    }));
    // Every widget goes on taking pictures after it.
    for (VideoWidget* video : grid.videos) {
        Grid::Draw(video);
    }
    EXPECT_TRUE(WaitFor([&] { return grid.AllPainted(2); }));
}

namespace {

// A paint device that notes, for every picture drawn on it, the clip it was
// drawn under (the painter's clip within the device's region to paint): what
// the raster engine would get. It draws nothing.
class ClipProbe : public QPaintDevice
{
public:
    explicit ClipProbe(const QSize& size)
        : m_size(size)
        , m_engine(this)
    {
    }
    QPaintEngine* paintEngine() const override { return const_cast<Engine*>(&m_engine); }

    // The clip of each picture drawn, in the device's pixels.
    std::vector<QRegion> clips;

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(metric);
        }
    }

private:
    class Engine : public QPaintEngine
    {
    public:
        explicit Engine(ClipProbe* probe)
            : QPaintEngine(AllFeatures)
            , m_probe(probe)
        {
        }
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawImage(const QRectF& r, const QImage&, const QRectF&, Qt::ImageConversionFlags) override
        {
            QRegion clip = systemClip().isEmpty() ? QRegion(QRect(QPoint(0, 0), m_probe->m_size)) : systemClip();
            if (painter()->hasClipping()) {
                clip &= painter()->deviceTransform().map(painter()->clipRegion());
            }
            m_probe->clips.push_back(clip & painter()->deviceTransform().mapRect(r).toAlignedRect());
        }
        Type type() const override { return User; }

    private:
        ClipProbe* m_probe;
    };

    QSize m_size;
    Engine m_engine;
};

}  // namespace

// A picture scaled to its widget and repainted over a region of several
// rectangles (the picture with a label's rectangle beside it) is copied once
// for each, under a clip of that one rectangle: the copies, together, cover
// the whole region and no more, each one where the raster engine takes its
// fast path.
TEST(FramePacer, APictureIsCopiedUnderOneRectangleAtATime)
{
    VideoWidget video;
    video.resize(320, 240);
    rsplay::Surface surface;
    surface.picture = QImage(160, 120, QImage::Format_RGB32);
    surface.picture.fill(Qt::darkCyan);
    surface.drawn = QRect(0, 0, 320, 240);
    rsplay::RsWindowSurfaces::Instance().Publish(video.windowId(), surface);
    struct Case {
        const char* what;
        QRegion region;
    };
    const Case cases[] = {
        {"the whole picture", QRegion(0, 0, 320, 240)},
        {"one part", QRegion(10, 10, 100, 50)},
        {"the picture's top and a label below it", QRegion(0, 0, 320, 200) + QRegion(200, 210, 100, 20)},
        {"three labels", QRegion(4, 4, 80, 16) + QRegion(200, 4, 100, 16) + QRegion(100, 220, 120, 16)},
    };
    for (const Case& c : cases) {
        ClipProbe probe(video.size());
        video.render(&probe, QPoint(), c.region, QWidget::RenderFlags());
        QRegion covered;
        for (const QRegion& clip : probe.clips) {
            EXPECT_EQ(1, clip.rectCount()) << c.what;
            EXPECT_FALSE(covered.intersects(clip)) << c.what << ": copied twice";
            covered += clip;
        }
        // The region's top left is drawn at the device's.
        EXPECT_EQ(c.region.translated(-c.region.boundingRect().topLeft()), covered) << c.what;
    }
}
