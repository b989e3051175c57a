// Live pictures in the real main window paint nothing under them: a new picture
// repaints its tile's video widget and what lies over it, never a background
// beneath it.

#include "CameraIndicatorPanel.h"
#include "CameraLayout.h"
#include "OverlayLabel.h"
#include "TileHostFixture.h"
#include "VideoWidget.h"
#include "../camera/FillsUnderPictures.h"
#include "../camera/ImageDifference.h"
#include "../camera/PaintLog.h"

#include <QDateTime>
#include <QLabel>
#include <QLayout>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

class TilePaintWindowTest : public TileHostTest
{
protected:
    // The window with a live 2x2 view whose four tiles all paint pictures.
    CamerasView* fourPlayingTiles(MainWindow& w)
    {
        w.resize(1200, 800);
        CamerasView* view = w.centralPanel()->currentCamerasView();
        if (view == nullptr) {
            return nullptr;
        }
        for (const CameraLayout& layout : CameraLayout::predefinedLayouts()) {
            if (layout.cellsCount() == 4) {
                view->setCamerasLayout(layout, true);
                break;
            }
        }
        if (view->shownLayout().cellsCount() != 4) {
            return nullptr;
        }
        for (int index = 0; index < 4; ++index) {
            if (assign(view, index, index) == nullptr) {
                return nullptr;
            }
        }
        // A tile shows Playing as soon as its stream starts, goes to Buffering when the
        // start's report comes, and to Playing again at the poll that finds its pictures;
        // its overlay is laid anew with each step. Settled: each tile has painted a few
        // pictures since its last step.
        std::vector<uint64_t> serialAtStep(4, 0);
        QObject steps;
        for (int i = 0; i < 4; ++i) {
            CameraPanel* tile = view->cameraAt(i);
            serialAtStep[size_t(i)] = tile->videoWidget()->paintedSerial();
            QObject::connect(tile, &CameraPanel::stateChanged, &steps,
                             [&serialAtStep, tile, i] { serialAtStep[size_t(i)] = tile->videoWidget()->paintedSerial(); });
        }
        const bool playing = waitFor([&] {
            for (int i = 0; i < 4; ++i) {
                const uint64_t serial = view->cameraAt(i)->videoWidget()->paintedSerial();
                if (!view->cameraAt(i)->isPlaying() || serial == 0 || serial < serialAtStep[size_t(i)] + 3) {
                    return false;
                }
            }
            return true;
        }, 60000);
        return playing ? view : nullptr;
    }

    // The overlay of the first of four playing tiles once its time label shows a time;
    // null when it does not.
    CameraIndicatorPanel* firstTileShowingItsTime(MainWindow& w)
    {
        CamerasView* view = fourPlayingTiles(w);
        if (view == nullptr) {
            return nullptr;
        }
        CameraIndicatorPanel* overlay = view->cameraAt(0)->indicatorPanel();
        auto* time = qobject_cast<OverlayLabel*>(overlay->form().timestampLabel);
        const bool shown = time && waitFor([&] { return time->text().contains(QLatin1Char(':')); }, 60000);
        return shown ? overlay : nullptr;
    }
};

// Counts the pictures the tiles of a view paint, each as its serial moves on.
struct PictureCount {
    explicit PictureCount(CamerasView* view)
        : view(view)
    {
    }
    uint64_t operator()()
    {
        for (int i = 0; i < 4; ++i) {
            const uint64_t serial = view->cameraAt(i)->videoWidget()->paintedSerial();
            if (serial != last[size_t(i)]) {
                ++painted;
                last[size_t(i)] = serial;
            }
        }
        return painted;
    }
    CamerasView* view;
    uint64_t painted = 0;
    std::vector<uint64_t> last = std::vector<uint64_t>(4, 0);
};

// The names and the time of a tile, as the operator reads them over the picture.
std::vector<QLabel*> TileTexts(CameraPanel* tile)
{
    const CameraIndicatorPanel::Form& form = tile->indicatorPanel()->form();
    return {form.cameraNameLabel, form.serverNameLabel, form.timestampLabel};
}

// Text shows as more than one colour.
bool NotUniform(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != image.pixel(0, 0)) {
                return true;
            }
        }
    }
    return false;
}

// A label's kept look laid over a picture-like ground (colours that change
// from pixel to pixel, so that a glyph's edge blended otherwise shows).
QImage KeptLookOverGround(OverlayLabel* label)
{
    QImage image(label->size(), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.setPixel(x, y, qRgb((x * 37) % 256, (y * 53) % 256, ((x + y) * 11) % 256));
        }
    }
    QPainter painter(&image);
    label->paintKeptLook(painter, QPoint(0, 0));
    return image;
}

}  // namespace

// Four live tiles of the window as it first shows: as their pictures come in,
// no background is filled where a picture stands (the window's border frame
// lies under all content; the tiles' overlays lie over the pictures), and the
// window's border is still drawn.
TEST_F(TilePaintWindowTest, NoGroundIsFilledWhereALivePictureStands)
{
    MainWindow& w = loggedInWithRecorder(4);
    CamerasView* view = fourPlayingTiles(w);
    ASSERT_NE(nullptr, view);
    PictureCount painted(view);
    FillsUnderPictures fills(&w);
    // At least a hundred pictures painted, each tile's counted as its serial moves on.
    ASSERT_TRUE(waitFor([&] { return painted() >= 100; }, 120000)) << painted.painted;
    std::string filled;
    for (const auto& entry : fills.byWidget) {
        filled += entry.first + " " + std::to_string(entry.second) + "; ";
    }
    EXPECT_EQ(0u, fills.fills) << filled;
    // The border: its own colour at the window's edge, the ground's beside it.
    const QImage shot = w.grab().toImage();
    const int y = shot.height() / 2;
    EXPECT_NE(shot.pixelColor(0, y), shot.pixelColor(1, y));
    EXPECT_EQ(shot.pixelColor(0, y), shot.pixelColor(shot.width() - 1, y));
}

// The names and the time over a playing tile's picture are painted in the
// picture's own paint, from what their labels keep: with each new picture no
// label, nor the overlay or its frames, gets a paint of its own, a label's text
// is laid out again only when it changes, and the tile shows the same texts,
// looking as the labels do.
TEST_F(TilePaintWindowTest, NamesAndTimeArePaintedInThePicturesOwnPass)
{
    MainWindow& w = loggedInWithRecorder(4);
    CamerasView* view = fourPlayingTiles(w);
    ASSERT_NE(nullptr, view);
    std::vector<QWidget*> overPictures;
    std::vector<OverlayLabel*> names;
    for (int i = 0; i < 4; ++i) {
        CameraIndicatorPanel* overlay = view->cameraAt(i)->indicatorPanel();
        const CameraIndicatorPanel::Form& form = overlay->form();
        overPictures.insert(overPictures.end(), {overlay, form.controlFrame, form.bottomFrame});
        for (QLabel* label : TileTexts(view->cameraAt(i))) {
            ASSERT_TRUE(label->isVisible()) << label->objectName().toStdString();
            ASSERT_NE(nullptr, qobject_cast<OverlayLabel*>(label));
            overPictures.push_back(label);
        }
        names.push_back(qobject_cast<OverlayLabel*>(form.cameraNameLabel));
        names.push_back(qobject_cast<OverlayLabel*>(form.serverNameLabel));
        // The picture's time, no longer "SYNCING...".
        ASSERT_TRUE(waitFor([&] { return form.timestampLabel->text().contains(QLatin1Char(':')); }, 60000));
    }
    QCoreApplication::sendPostedEvents();

    // The time's texts and sizes as the tile's pictures are painted.
    CameraPanel* timed = view->cameraAt(0);
    auto* time = qobject_cast<OverlayLabel*>(timed->indicatorPanel()->form().timestampLabel);
    struct TimeChanges : QObject {
        OverlayLabel* label = nullptr;
        QString text;
        QSize size;
        int changes = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && (label->text() != text || label->size() != size)) {
                text = label->text();
                size = label->size();
                ++changes;
            }
            return false;
        }
    } timeChanges;
    timeChanges.label = time;
    timeChanges.text = time->text();
    timeChanges.size = time->size();
    timed->videoWidget()->installEventFilter(&timeChanges);
    std::vector<quint64> namesLaidOut;
    for (OverlayLabel* name : names) {
        namesLaidOut.push_back(name->freshLooks());
    }
    const quint64 timeLaidOut = time->freshLooks();
    const quint64 timeGlyphs = time->glyphLooks();

    PaintLog census(&w);
    PictureCount painted(view);
    ASSERT_TRUE(waitFor([&] { return painted() >= 100 && timeChanges.changes >= 3; }, 120000))
        << painted.painted << " pictures, " << timeChanges.changes << " times";
    timed->videoWidget()->removeEventFilter(&timeChanges);
    for (QWidget* widget : overPictures) {
        EXPECT_EQ(0, census.paints[widget]) << widget->metaObject()->className() << " "
                                            << widget->objectName().toStdString() << " over "
                                            << painted.painted << " pictures";
    }
    EXPECT_LT(census.passes, int(painted.painted));
    for (size_t n = 0; n < names.size(); ++n) {
        EXPECT_EQ(namesLaidOut[n], names[n]->freshLooks()) << names[n]->objectName().toStdString() << " "
                                                           << names[n]->text().toStdString();
    }
    EXPECT_GE(time->freshLooks() + time->glyphLooks() - timeLaidOut - timeGlyphs, 1u) << "the new times are shown";
    // The text given just before the count began may be painted first within it.
    EXPECT_LE(time->freshLooks() - timeLaidOut, quint64(timeChanges.changes) + 1) << "laid out only for a new time";

    // Each tile, its picture blanked to black, shows its names and time as the
    // labels paint them over black: where they stand, once, and nothing else.
    for (int i = 0; i < 4; ++i) {
        CameraPanel* tile = view->cameraAt(i);
        VideoWidget* video = tile->videoWidget();
        video->setBlanked(true);
        QCoreApplication::processEvents();
        const QImage shot = w.grab(QRect(video->mapTo(&w, QPoint(0, 0)), video->size())).toImage();
        QImage expected(video->size(), QImage::Format_RGB32);
        expected.fill(Qt::black);
        {
            QPainter painter(&expected);
            for (QLabel* label : TileTexts(tile)) {
                painter.drawPixmap(label->mapTo(video->parentWidget(), QPoint(0, 0)) - video->pos(), label->grab());
            }
        }
        video->setBlanked(false);
        EXPECT_LE(LargestDifference(shot, expected), 2) << "tile " << i;
        for (QLabel* label : TileTexts(tile)) {
            const QRect at(label->mapTo(video->parentWidget(), QPoint(0, 0)) - video->pos(), label->size());
            EXPECT_TRUE(NotUniform(shot.copy(at))) << "tile " << i << " " << label->objectName().toStdString();
        }
    }
}

// A playing tile's time: a new text that differs from the last only in the
// time's characters (digits and their separators) is laid from cached glyphs,
// not laid out again, and looks as a fresh layout of the same text does (a
// new label beside it in the same frame, under the same skin, laying it out).
// Any other change, or a text that would stand elsewhere or be cut short, is
// laid out again.
TEST_F(TilePaintWindowTest, ATimeLaidFromGlyphsLooksAsOneLaidOut)
{
    MainWindow& w = loggedInWithRecorder(4);
    CamerasView* view = fourPlayingTiles(w);
    ASSERT_NE(nullptr, view);
    auto* time = qobject_cast<OverlayLabel*>(view->cameraAt(0)->indicatorPanel()->form().timestampLabel);
    ASSERT_NE(nullptr, time);
    ASSERT_TRUE(waitFor([&] { return time->text().contains(QLatin1Char(':')); }, 60000));
    ASSERT_TRUE(time->keepsItsLook());
    // No events but the layout's run between the cases' steps: the tile's own
    // times do not come in between.
    enum Laid { Afresh, FromGlyphs };
    struct Case {
        const char* text;  // UTF-8
        Laid laid;
    };
    const Case cases[] = {
        {"15.12.2026 07:15:16.3", Afresh},  // the tile's own time before it
        {"15.12.2026 07:15:16.4", FromGlyphs},
        {"15.12.2026 07:15:17.0", FromGlyphs},
        {"15.12.2026 07:15:59.9", FromGlyphs},
        {"16.12.2026 08:00:00.0", FromGlyphs},
        {"2026-12-16 08:00:00.0", Afresh},  // other separators, not as wide: the label takes another size
        {"16.12.2026 8:00:00.1", Afresh},                     // shorter
        {"NO VIDEO", Afresh},
        {"16.12.2026 08:00:00.2", Afresh},
        {"16.12.2026 08:00:00.3", FromGlyphs},
        {"16.12.2026 08:00:00.3 x", Afresh},
        {"15 Dec 2026 07:35:52.009", Afresh},
        {"15 Dec 2026 07:35:52.109", FromGlyphs},  // the month's name stays as it was
        {"15 Dec 2026 07:35:53.009", FromGlyphs},
        {"15 Jan 2026 07:35:53.009", Afresh},  // letters changed
        {"15 Jan 2026 07:35:53.109", FromGlyphs},
        {"15 \xd0\xb4\xd0\xb5\xd0\xba. 2026 07:35:53.109", Afresh},
        {"15 \xd0\xb4\xd0\xb5\xd0\xba. 2026 07:35:53.209", FromGlyphs},
        {"16/12/2026, 08:00:01.4", Afresh},
        {"16/12/2026, 08:00:01.5", FromGlyphs},
        {"0000000000000000000000000000000000000000000000000000000000000000000000", Afresh},  // elided
        {"00000000000000000000000000000000000000000000000000000000000000000000001", Afresh},
        {"16/12/2026, 08:00:01.6", Afresh},
        {"16/12/2026, 08:00:01.7", FromGlyphs},
    };
    int laidFromGlyphs = 0;
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const quint64 fresh = time->freshLooks();
        const quint64 glyphs = time->glyphLooks();
        time->setText(text);
        // Its size as the tile's layout gives it for the new text.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QImage shown = KeptLookOverGround(time);
        // Laid out once, the way it was always painted.
        OverlayLabel twin(time->parentWidget());
        twin.setObjectName(time->objectName());
        twin.setProperty("class", time->property("class"));
        twin.setTextFormat(Qt::PlainText);
        twin.setAlignment(time->alignment());
        twin.setGeometry(time->geometry());
        twin.setText(text);
        twin.ensurePolished();
        ASSERT_EQ(twin.font(), time->font());
        const QImage laidOut = KeptLookOverGround(&twin);
        ASSERT_EQ(1u, twin.freshLooks());
        // Its size as a new layout of the text gives it.
        EXPECT_EQ(twin.sizeHint(), time->sizeHint()) << c.text;
        EXPECT_EQ(twin.minimumSizeHint(), time->minimumSizeHint()) << c.text;
        EXPECT_EQ(0, LargestDifference(shown, laidOut)) << c.text;
        const bool fromGlyphs = c.laid == FromGlyphs;
        EXPECT_EQ(fromGlyphs ? 1u : 0u, time->glyphLooks() - glyphs) << c.text;
        EXPECT_EQ(fromGlyphs ? 0u : 1u, time->freshLooks() - fresh) << c.text;
        laidFromGlyphs += fromGlyphs ? 1 : 0;
        // Painted again with nothing changed, it is neither laid out nor laid from glyphs.
        EXPECT_EQ(0, LargestDifference(KeptLookOverGround(time), laidOut)) << c.text;
        EXPECT_EQ(fromGlyphs ? 1u : 0u, time->glyphLooks() - glyphs) << c.text;
        EXPECT_EQ(fromGlyphs ? 0u : 1u, time->freshLooks() - fresh) << c.text;
    }
    EXPECT_GE(laidFromGlyphs, 10);
}

// Labels whose fonts differ only in what QFont::key() leaves out (the hinting
// and the style strategy) draw their glyphs otherwise: each tile's time laid
// from glyphs looks as a fresh layout of it in its own font does, whichever
// tile's time was laid from glyphs before it.
TEST_F(TilePaintWindowTest, TimesInFontsThatDifferOnlyInHowTheyAreDrawnKeepTheirOwnGlyphs)
{
    MainWindow& w = loggedInWithRecorder(4);
    CamerasView* view = fourPlayingTiles(w);
    ASSERT_NE(nullptr, view);
    std::vector<OverlayLabel*> times;
    for (int i = 0; i < 4; ++i) {
        times.push_back(qobject_cast<OverlayLabel*>(view->cameraAt(i)->indicatorPanel()->form().timestampLabel));
        ASSERT_NE(nullptr, times.back());
        OverlayLabel* time = times.back();
        ASSERT_TRUE(waitFor([&] { return time->text().contains(QLatin1Char(':')); }, 60000));
        ASSERT_TRUE(time->keepsItsLook());
    }
    const QFont skin = times[0]->font();
    // Each case changes the font of one tile's time in one way only; the
    // first tile keeps the skin's font and lays its time from glyphs first.
    struct Case {
        const char* what;
        QFont::HintingPreference hinting;
        QFont::StyleStrategy strategy;
    };
    const Case cases[] = {
        {"the skin's font", skin.hintingPreference(), skin.styleStrategy()},
        {"no antialiasing", skin.hintingPreference(), QFont::NoAntialias},
        {"no hinting", QFont::PreferNoHinting, skin.styleStrategy()},
        {"full hinting", QFont::PreferFullHinting, skin.styleStrategy()},
    };
    for (size_t n = 0; n < times.size(); ++n) {
        QFont font = skin;
        font.setHintingPreference(cases[n].hinting);
        font.setStyleStrategy(cases[n].strategy);
        times[n]->setFont(font);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        ASSERT_EQ(cases[n].hinting, times[n]->font().hintingPreference()) << cases[n].what;
        ASSERT_EQ(cases[n].strategy, times[n]->font().styleStrategy()) << cases[n].what;
    }
    // No events but the layout's run between the steps: the tiles' own times
    // do not come in between. Each text as wide as the one before it.
    const char* const texts[] = {"15.12.2026 07:15:16.3", "15.12.2026 07:15:16.4", "15.12.2026 07:15:17.3",
                                 "15.12.2026 07:15:16.4"};
    for (size_t n = 0; n < times.size(); ++n) {
        OverlayLabel* time = times[n];
        for (const char* text : texts) {
            time->setText(QString::fromUtf8(text));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            const QImage shown = KeptLookOverGround(time);
            OverlayLabel twin(time->parentWidget());
            twin.setObjectName(time->objectName());
            twin.setProperty("class", time->property("class"));
            twin.setTextFormat(Qt::PlainText);
            twin.setAlignment(time->alignment());
            twin.setFont(time->font());
            twin.setGeometry(time->geometry());
            twin.setText(time->text());
            twin.ensurePolished();
            ASSERT_EQ(twin.font(), time->font()) << cases[n].what;
            EXPECT_EQ(0, LargestDifference(shown, KeptLookOverGround(&twin))) << cases[n].what << ": " << text;
        }
        // The cases test what they claim: the time was laid from glyphs.
        EXPECT_GE(time->glyphLooks(), 2u) << cases[n].what;
    }
}

namespace {

// Counts the layout requests that reach the widgets it watches.
class LayoutRequests : public QObject
{
public:
    explicit LayoutRequests(const std::vector<QWidget*>& watched)
    {
        for (QWidget* widget : watched) {
            widget->installEventFilter(this);
        }
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest) {
            ++count;
        }
        return QObject::eventFilter(watched, event);
    }
    int count = 0;
};

}  // namespace

// A playing tile's new time as wide as the last asks nothing of the layout:
// the row under the picture and the overlay round it are not laid again. A
// text of another width still is, and the row then stands as a fresh layout
// of it lays it.
TEST_F(TilePaintWindowTest, ANewTimeAsWideAsTheLastLeavesTheLayoutAsItIs)
{
    MainWindow& w = loggedInWithRecorder(4);
    CameraIndicatorPanel* overlay = firstTileShowingItsTime(w);
    ASSERT_NE(nullptr, overlay);
    const CameraIndicatorPanel::Form& form = overlay->form();
    auto* time = qobject_cast<OverlayLabel*>(form.timestampLabel);
    // As in the test above, no events but the layout's run between the steps;
    // the picture's pass paints the time after each, as it does while playing.
    const QDateTime start(QDate(2026, 12, 15), QTime(7, 15, 16, 300), Qt::UTC);
    overlay->setDateTime(start, false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    KeptLookOverGround(time);
    struct Case {
        qint64 ms;  // after the start; negative: no picture ("NO VIDEO")
        bool laidAgain;
    };
    const Case cases[] = {
        {100, false},  // a tenth later
        {1100, false},  // a new second
        {44100, false},
        {-1, true},  // "NO VIDEO": another width
        {44200, true},
        {44300, false},
        {3600000 * 3 + 44300, false},  // hours
        {700, false},  // a whole second: its tenth is one digit as the others are
        {800, false},
        {900, false},
    };
    for (const Case& c : cases) {
        LayoutRequests requests({form.bottomFrame, overlay});
        const QSize before = time->size();
        if (c.ms < 0) {
            overlay->setDateTime(QDateTime(), true, false);
        } else {
            overlay->setDateTime(start.addMSecs(c.ms), false, false);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const std::string what = time->text().toStdString();
        if (c.laidAgain) {
            EXPECT_GT(requests.count, 0) << what;
        } else {
            EXPECT_EQ(0, requests.count) << what;
            EXPECT_EQ(before, time->size()) << what;
        }
        // The row stands as a fresh layout of its texts lays it.
        const QRect held = time->geometry();
        form.bottomFrame->layout()->invalidate();
        form.bottomFrame->layout()->activate();
        EXPECT_EQ(held, time->geometry()) << what;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        KeptLookOverGround(time);
    }
}

// A playing tile's time stamp reads its time to the tenth with one digit for
// the tenth, whatever the digits, and so keeps its width, its place and the
// layout round it: its new digits are laid from glyphs where the last stood.
TEST_F(TilePaintWindowTest, ATimeStampKeepsItsWidthWhateverItsDigits)
{
    MainWindow& w = loggedInWithRecorder(4);
    CameraIndicatorPanel* overlay = firstTileShowingItsTime(w);
    ASSERT_NE(nullptr, overlay);
    const CameraIndicatorPanel::Form& form = overlay->form();
    auto* time = qobject_cast<OverlayLabel*>(form.timestampLabel);
    // The picture's own times do not come in between the steps (no events run
    // but the layout's).
    struct Case {
        QTime at;
        const char* reads;  // the end of the text
    };
    const Case cases[] = {
        {QTime(0, 0, 0, 0), "00:00:00.0"},
        {QTime(11, 11, 11, 111), "11:11:11.1"},
        {QTime(18, 48, 58, 888), "18:48:58.8"},
        {QTime(9, 59, 59, 999), "09:59:59.9"},
        {QTime(10, 0, 0, 50), "10:00:00.0"},
        {QTime(23, 7, 30, 700), "23:07:30.7"},
        {QTime(11, 41, 10, 0), "11:41:10.0"},
        {QTime(11, 17, 15, 7), "11:17:15.0"},
        {QTime(20, 22, 33, 444), "20:22:33.4"},
    };
    const QDate day(2026, 12, 15);
    overlay->setDateTime(QDateTime(day, QTime(12, 0, 0, 300), Qt::UTC), false, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    KeptLookOverGround(time);
    const QRect place = time->geometry();
    const QSize hint = time->sizeHint();
    int laidFromGlyphs = 0;
    for (const Case& c : cases) {
        LayoutRequests requests({form.bottomFrame, overlay});
        const quint64 glyphs = time->glyphLooks();
        overlay->setDateTime(QDateTime(day, c.at, Qt::UTC), false, false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        KeptLookOverGround(time);
        const std::string what = time->text().toStdString();
        EXPECT_TRUE(time->text().endsWith(QLatin1String(c.reads))) << what << " for " << c.reads;
        EXPECT_EQ(0, requests.count) << what;
        EXPECT_EQ(place, time->geometry()) << what;
        EXPECT_EQ(hint, time->sizeHint()) << what;
        laidFromGlyphs += int(time->glyphLooks() - glyphs);
    }
    // Each new text but the one that repeats the last was laid from glyphs.
    EXPECT_GE(laidFromGlyphs, int(std::size(cases)) - 1);
}
