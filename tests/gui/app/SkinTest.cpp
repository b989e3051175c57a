// The skin as the program finds it beside its executable (this test lies in the
// program folder), and the rules of loading a skin that lacks files.

#include "SkinPaths.h"
#include "TestLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>
#include <QSpinBox>
#include <QFile>
#include <QMetaType>
#include <QTemporaryDir>

namespace {

// Every picture name that the windows load from the skin.
const char* const SKIN_PICTURES[] = {
    "images/camerapanel/empty_camera_screen.png", "images/camerapanel/bg_hidden_camera.png",
    "icons/camerapanel/status_empty_logo.png", "icons/camerapanel/no_recorded_data.png",
    "icons/camerapanel/not_enough_resources.png", "icons/camerapanel/bandlimit.png",
    "icons/camerapanel/status_accessdenied.png", "icons/camerapanel/status_nostream.png",
    "icons/camerapanel/status_waiting.png",
    "icons/camerapanel/status_connecting_1.png", "icons/camerapanel/status_connecting_2.png",
    "icons/camerapanel/status_connecting_3.png", "icons/camerapanel/status_connecting_4.png",
    "icons/camerapanel/status_connecting_5.png", "icons/camerapanel/status_connecting_6.png",
    "icons/camerapanel/status_connecting_7.png", "icons/camerapanel/status_connecting_8.png",
    "icons/camerapanel/status_buffering_1.png", "icons/camerapanel/status_buffering_2.png",
    "icons/camerapanel/status_buffering_3.png", "icons/camerapanel/status_buffering_4.png",
    "icons/camerapanel/status_buffering_5.png",
    "icons/quorelsecurity.png",
    "icons/tabpanel/animation/1.png", "icons/tabpanel/animation/2.png", "icons/tabpanel/animation/3.png",
    "icons/tabpanel/animation/4.png",
    "icons/tabpanel/live_view.png", "icons/tabpanel/playback_view.png", "icons/tabpanel/monitor_live_view.png",
    "icons/tabpanel/monitor_play_view.png", "icons/tabpanel/export_view.png",
    "icons/waitpanel/1.png", "icons/waitpanel/2.png", "icons/waitpanel/3.png", "icons/waitpanel/4.png",
    "icons/waitpanel/5.png", "icons/waitpanel/6.png", "icons/waitpanel/7.png", "icons/waitpanel/8.png",
    "icons/appmenu/view.png", "icons/appmenu/setup.png", "icons/appmenu/setup_device_connect.png",
    "icons/appmenu/setup_user.png", "icons/appmenu/logout.png", "icons/appmenu/close.png",
    "icons/appmenu/arrow.png", "icons/appmenu/.png",
    "icons/panels/cameramenu/item_setcamera.png", "icons/panels/cameramenu/item_setlayout.png",
    "icons/panels/cameramenu/item_quickreplay.png", "icons/panels/cameramenu/item_live.png",
    "icons/panels/cameramenu/item_playback.png", "icons/panels/cameramenu/item_camerasetup.png",
    "icons/dialogs/cameralayout/changeview_list.png", "icons/dialogs/cameralayout/changeview_single.png",
    "icons/dialogs/cameralayout/minus_normal.png", "icons/dialogs/cameralayout/minus_disabled.png",
    "icons/explorer/server_not_connected.png", "icons/explorer/server_disconnected.png",
    "icons/explorer/server_loggedout.png", "icons/explorer/server_in_progress1.png",
    "icons/explorer/server_in_progress2.png", "icons/explorer/server_in_progress3.png",
    "icons/explorer/server_loggedin.png", "icons/explorer/channel_not_active.png",
    "icons/explorer/channel_active.png", "icons/explorer/channel_warning.png", "icons/explorer/bookmark.png",
    "icons/explorer/separator.png", "icons/explorer/alert_cpu.png", "icons/explorer/alert_fan.png",
    "icons/explorer/alert_hdd.png", "icons/explorer/alert_tem.png",
    "icons/exporttab/hddusb_active.png",
    "icons/dialogs/usersetup/server_loggedin.png", "icons/dialogs/usersetup/channel_active.png",
    "images/timeline/mouse_scrollbar_cursor.png",
    "icons/tabpanel/add_tab.png", "icons/menupanel/fullscreen.png",
    "icons/controls/spin_up.png", "icons/controls/spin_down.png",
    "icons/controls/spin_up_disabled.png", "icons/controls/spin_down_disabled.png",
    "icons/controls/sort_none.png", "icons/controls/sort_up.png", "icons/controls/sort_down.png",
};

// The order counts: the sheets are joined in this order, and the test compares the result with the
// application's style sheet as a whole. In a style sheet, a later rule wins over an earlier one of
// equal weight.
const char* const SHARED_SHEETS[] = {"widgets", "classes", "panels", "timeline", "dialogs"};

// Makes the missing folders above the file first. True only when the file opened and took every
// byte; the file is closed on return, so it can be read right after.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// An unreadable file gives an empty array, the same as an empty file, so callers check for
// emptiness where it matters.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Relative luminance and contrast ratio as used for legibility of text and marks.
double luminance(QRgb rgb)
{
    // Undoes the sRGB curve of one channel. Up to 10 of 255 (0.0392) the straight part applies,
    // from 11 on the power.
    const auto channel = [](int v) {
        const double c = v / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so black gives 0 and white gives 1.
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

// The lighter colour goes on top, so the order of the arguments does not matter. Black and white
// give 1.05 / 0.05 = 21, two equal colours 1.
double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A pixel of the picture that stands out against the bars' surface.
bool drawn(const QImage& image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    // The surface has a luminance of about 0.013, so a mark needs about 0.24 to reach a ratio of
    // 4.5. Pixels at most half opaque do not count as drawn, whatever their colour.
    return qAlpha(p) > 128 && contrast(p, qRgb(0x1b, 0x1f, 0x25)) >= 4.5;
}

// Converted to a format with alpha, so that qAlpha() means the same for each picture however it
// was saved. A picture that cannot be loaded stays a null image of size 0.
QImage skinPicture(const char* name)
{
    return QImage(skinPath + QLatin1String(name)).convertToFormat(QImage::Format_ARGB32);
}

// The surface of the dark theme and the marks on it: what a styled control may show.
bool darkThemeColour(QRgb p)
{
    // Judges brightness alone, not hue: the limit is that of the lighter grey named here, about
    // 0.13, plus 0.01 of tolerance.
    return luminance(p) < luminance(qRgb(0x5c, 0x66, 0x75)) + 0.01;
}

// Draws a widget that was never shown. Polishing first applies the style sheet, which otherwise
// happens only when a widget is about to be shown.
QImage grabbed(QWidget& widget)
{
    widget.ensurePolished();
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

TEST(SkinTest, BuiltSkinBesideTheProgramHasEveryPictureSheetAndTileImage)
{
    initSkinPaths();
    // The path ends in a slash, and picture names are appended to it directly.
    ASSERT_EQ(QCoreApplication::applicationDirPath() + "/skins/default/", skinPath);

    for (const char* name : SKIN_PICTURES) {
        const QPixmap picture(skinPath + QLatin1String(name));
        EXPECT_FALSE(picture.isNull()) << name;
    }
    // The style sheets reach the pictures through the search paths.
    EXPECT_FALSE(QPixmap(QStringLiteral("icons:dialogs/info.png")).isNull());
    EXPECT_FALSE(QPixmap(QStringLiteral("images:camerapanel/bg_hidden_camera.png")).isNull());

    QString joined;
    for (const char* sheet : SHARED_SHEETS) {
        const QByteArray text = readAll(skinPath + "/styles/" + sheet + ".css");
        EXPECT_FALSE(text.isEmpty()) << sheet;
        joined += QString::fromLatin1(text);
    }
    // Compared as a whole: nothing is put between the sheets, and a missing, repeated or misplaced
    // one fails here.
    EXPECT_EQ(joined, qApp->styleSheet());

    const QStringList keys = {"background", "hidden", "logo", "norecdata", "notenoughres", "bandlimit",
                              "accessdenied", "nostream", "waiting", "connecting", "buffering"};
    // Together with the lookups below, the equal size shows that the map has these keys and no
    // others.
    EXPECT_EQ(keys.size(), cameraPanelImages.size());
    for (const QString& key : keys) {
        const int expected = key == "connecting" ? 8 : key == "buffering" ? 5 : 1;
        // Stops the test on a wrong frame count, since the fixed indexes further down need the
        // "connecting" list to be filled.
        ASSERT_EQ(expected, cameraPanelImages.value(key).size()) << key.toStdString();
        for (const QPixmap& frame : cameraPanelImages.value(key)) {
            EXPECT_FALSE(frame.isNull()) << key.toStdString();
        }
    }
    // Frames are distinct pictures in frame order, not copies of one.
    const QList<QPixmap>& connecting = cameraPanelImages.value("connecting");
    // File numbers start at 1 and list indexes at 0, so picture 3 is frame 2.
    EXPECT_EQ(QPixmap(skinPath + "/icons/camerapanel/status_connecting_3.png").toImage(), connecting[2].toImage());
    EXPECT_NE(connecting[0].toImage(), connecting[1].toImage());
}

TEST(SkinTest, IncompleteSkinJoinsWhatIsThereAndWarnsOncePerMissingPicture)
{
    QTemporaryDir program;
    ASSERT_TRUE(program.isValid());
    const QString skin = program.path() + "/skins/default/styles/";
    // A NUL ends a sheet; timeline.css is missing; Latin-1 bytes stay Latin-1.
    ASSERT_TRUE(writeFile(skin + "widgets.css", QByteArray("QLabel{}\0QFrame{}", 17)));
    // The byte E9 is an accented letter in Latin-1 but no valid UTF-8 in this place, so reading
    // the sheet as UTF-8 would show in the comparison below.
    ASSERT_TRUE(writeFile(skin + "classes.css", "/* caf\xe9 */"));
    ASSERT_TRUE(writeFile(skin + "panels.css", "QPushButton{}"));
    ASSERT_TRUE(writeFile(skin + "dialogs.css", "QDialog{}"));
    // Of the eight "connecting" pictures, the second alone is present, copied from the real skin.
    // The gaps around it show whether frames keep their places.
    ASSERT_TRUE(writeFile(program.path() + "/skins/default/icons/camerapanel/status_connecting_2.png",
                          readAll(QCoreApplication::applicationDirPath() +
                                  "/skins/default/icons/camerapanel/status_connecting_2.png")));

    // The log has to be there before the skin is loaded, or the warnings would be missed.
    TestLog log;
    initSkinPaths(program.path());
    // The second load meets the same missing pictures again; a warning per load instead of per
    // picture would make the counts below 2.
    initSkinPaths(program.path());

    // The part of widgets.css after its NUL is gone, and the missing timeline.css adds nothing and
    // does not stop the sheets after it.
    EXPECT_EQ(QStringLiteral("QLabel{}/* caf\u00e9 */QPushButton{}QDialog{}"), qApp->styleSheet());
    // A missing picture keeps its place as a null pixmap, so the list still has eight entries and
    // frame 1 is the picture that exists.
    ASSERT_EQ(8, cameraPanelImages.value("connecting").size());
    ASSERT_EQ(5, cameraPanelImages.value("buffering").size());
    EXPECT_TRUE(cameraPanelImages.value("connecting")[0].isNull());
    EXPECT_FALSE(cameraPanelImages.value("connecting")[1].isNull());
    EXPECT_EQ(1, cameraPanelImages.value("waiting").size());
    EXPECT_TRUE(cameraPanelImages.value("waiting")[0].isNull());

    const QString text = log.text();
    EXPECT_EQ(1, text.count("status_waiting.png")) << text.toStdString();
    EXPECT_EQ(1, text.count("status_connecting_1.png"));
    EXPECT_EQ(0, text.count("status_connecting_2.png"));
    EXPECT_TRUE(text.contains("[WARN]"));

    // The path, the picture map and the style sheet belong to the whole program, and the temporary
    // folder is about to be deleted.
    initSkinPaths();  // leave the real skin for the tests after this one
}

TEST(SkinTest, ReadTextFileCutsAtNulAndGivesNothingForAMissingFile)
{
    QTemporaryDir dir;
    // The length is given because the literal holds a NUL: without it, QByteArray would stop at
    // "abc" and the cut would go untested.
    ASSERT_TRUE(writeFile(dir.path() + "/a.css", QByteArray("abc\0def", 7)));
    ASSERT_TRUE(writeFile(dir.path() + "/b.css", QByteArray("\0abc", 4)));
    EXPECT_EQ(QStringLiteral("abc"), readTextFile(dir.path() + "/a.css"));
    EXPECT_EQ(QString(), readTextFile(dir.path() + "/b.css"));
    EXPECT_EQ(QString(), readTextFile(dir.path() + "/missing.css"));
    EXPECT_EQ(QString(), readTextFile(dir.path()));  // a folder reads as nothing
}

// Queued connections look up argument types by the name written in the signal, so each spelling in
// use must be registered.
TEST(SkinTest, QueuedSignalTypeNamesResolve)
{
    registerMetaTypes();
    for (const char* name : {"boost::uuids::uuid", "QUuid", "boost::posix_time::ptime", "std::string", "uint32_t",
                             "uint64_t", "time_t", "size_t"}) {
        EXPECT_NE(QMetaType::UnknownType, QMetaType::type(name)) << name;
    }
    // An alias must resolve to the id of the type behind it; with ids of their own, the two
    // spellings would not match. That uint64_t is unsigned long holds on 64-bit Linux.
    EXPECT_EQ(QMetaType::type("unsigned int"), QMetaType::type("uint32_t"));
    EXPECT_EQ(QMetaType::type("unsigned long"), QMetaType::type("uint64_t"));
}

TEST(SkinTest, BarPicturesAreLightMarksOnTheDarkBars)
{
    initSkinPaths();

    // The add-tab button's "+": a light cross through the centre, nothing in the corners.
    const QImage plus = skinPicture("icons/tabpanel/add_tab.png");
    // The points below are fixed positions in a picture of 16 by 16, so another size ends the test
    // here.
    ASSERT_EQ(QSize(16, 16), plus.size());
    // Three points on column 8 and three on row 8, with the centre shared: both strokes of the
    // cross must be there.
    for (const QPoint& p : {QPoint(8, 3), QPoint(8, 8), QPoint(8, 12), QPoint(3, 8), QPoint(12, 8)}) {
        EXPECT_TRUE(drawn(plus, p.x(), p.y())) << p.x() << "," << p.y();
    }
    for (const QPoint& p : {QPoint(2, 2), QPoint(13, 2), QPoint(2, 13), QPoint(13, 13)}) {
        EXPECT_EQ(0, qAlpha(plus.pixel(p))) << p.x() << "," << p.y();
    }

    // Full screen and the other bar pictures: whatever they draw stands out on the bar.
    for (const char* name : {"icons/menupanel/fullscreen.png", "icons/tabpanel/add_tab.png",
                             "icons/controls/spin_up.png", "icons/controls/spin_down.png",
                             "icons/controls/sort_none.png", "icons/controls/sort_up.png",
                             "icons/controls/sort_down.png"}) {
        const QImage image = skinPicture(name);
        int opaque = 0;
        int legible = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(image.pixel(x, y)) > 128) {
                    ++opaque;
                    legible += drawn(image, x, y) ? 1 : 0;
                }
            }
        }
        // A missing picture has no opaque pixels and would pass the share test below as 0 >= 0.
        EXPECT_GT(opaque, 0) << name;
        // At least nine tenths in whole numbers: of 50 opaque pixels, 45 must be legible. The rest
        // leaves room for softened edges.
        EXPECT_GE(legible * 10, opaque * 9) << name;
    }

    // The sort marks are arrows, not boxes: no frame around their edge; the neutral one
    // points both ways.
    for (const char* name : {"icons/controls/sort_none.png", "icons/controls/sort_up.png",
                             "icons/controls/sort_down.png"}) {
        const QImage image = skinPicture(name);
        int edge = 0;
        // One index walks the top row, the left column and the right column together, which relies
        // on the picture being square.
        for (int i = 0; i < image.width(); ++i) {
            edge += qAlpha(image.pixel(i, 0)) > 128 ? 1 : 0;
            edge += qAlpha(image.pixel(0, i)) > 128 ? 1 : 0;
            edge += qAlpha(image.pixel(image.width() - 1, i)) > 128 ? 1 : 0;
        }
        EXPECT_EQ(0, edge) << name;
    }
    const QImage both = skinPicture("icons/controls/sort_none.png");
    // Looks on column 6 for a mark in the upper part, and in the next check for one in the lower
    // part; either of two rows will do, so the tips may shift by a pixel.
    EXPECT_TRUE(drawn(both, 6, 3) || drawn(both, 6, 4));
    EXPECT_TRUE(drawn(both, 6, 8) || drawn(both, 6, 9));
}

TEST(SkinTest, SharedSheetsStyleScrollBarsSpinArrowsAndReadOnlyFields)
{
    initSkinPaths();
    ASSERT_FALSE(qApp->styleSheet().isEmpty());

    // A horizontal scroll bar is dark like the vertical one: no light pixel of an
    // unstyled bar.
    QScrollBar bar(Qt::Horizontal);
    // With a range of 100 and a page step of 20 the bar has a handle as well as free track, so
    // both are in the picture.
    bar.setRange(0, 100);
    bar.setPageStep(20);
    bar.resize(300, 14);
    const QImage barPicture = grabbed(bar);
    int light = 0;
    for (int y = 0; y < barPicture.height(); ++y) {
        for (int x = 0; x < barPicture.width(); ++x) {
            light += darkThemeColour(barPicture.pixel(x, y)) ? 0 : 1;
        }
    }
    EXPECT_EQ(0, light);

    // The arrows of a spin box are light marks at its right end.
    QSpinBox spin;
    spin.setRange(0, 100);
    spin.setValue(50);
    spin.resize(90, 28);
    const QImage spinPicture = grabbed(spin);
    int upMarks = 0;
    int downMarks = 0;
    for (int y = 0; y < spinPicture.height(); ++y) {
        // Only the last 17 columns, 73 to 89 of 90, are searched, which keeps the light digits of
        // the value at the left out of the count.
        for (int x = spinPicture.width() - 17; x < spinPicture.width(); ++x) {
            if (luminance(spinPicture.pixel(x, y)) > 0.5) {
                (y < spinPicture.height() / 2 ? upMarks : downMarks) += 1;
            }
        }
    }
    // The upper and the lower half are counted apart, rows 0 to 13 and 14 to 27, so one large
    // arrow cannot stand in for a missing one.
    EXPECT_GE(upMarks, 6);
    EXPECT_GE(downMarks, 6);

    // A read-only field is drawn apart from an editable one, also when it becomes
    // read-only after it was first shown.
    QLineEdit editable;
    QLineEdit readOnly;
    // Both fields are polished while still editable. The switch to read-only then comes after the
    // style was applied, so the sheet's rule has to take effect on a later change of the property.
    for (QLineEdit* edit : {&editable, &readOnly}) {
        edit->resize(160, 26);
        edit->ensurePolished();
    }
    readOnly.setReadOnly(true);
    // The middle of a field of 160 by 26: clear of the border, and with no text set, the pixel
    // shows the bare background.
    const QPoint inside(80, 13);
    const QRgb editableSurface = grabbed(editable).pixel(inside);
    const QRgb readOnlySurface = grabbed(readOnly).pixel(inside);
    EXPECT_NE(editableSurface & 0xffffff, readOnlySurface & 0xffffff);
    // The mask drops the alpha byte, leaving the colour alone: a read-only field has exactly the
    // surface colour that drawn() measures against.
    EXPECT_EQ(qRgb(0x1b, 0x1f, 0x25) & 0xffffff, readOnlySurface & 0xffffff);
}
