// The skin as the program finds it beside its executable (this test lies in the
// program folder), and the rules of loading a skin that lacks files.

#include "SkinPaths.h"
#include "TestLog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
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
};

const char* const SHARED_SHEETS[] = {"widgets", "classes", "panels", "timeline", "dialogs"};

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

TEST(SkinTest, BuiltSkinBesideTheProgramHasEveryPictureSheetAndTileImage)
{
    initSkinPaths();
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
    EXPECT_EQ(joined, qApp->styleSheet());

    const QStringList keys = {"background", "hidden", "logo", "norecdata", "notenoughres", "bandlimit",
                              "accessdenied", "nostream", "waiting", "connecting", "buffering"};
    EXPECT_EQ(keys.size(), cameraPanelImages.size());
    for (const QString& key : keys) {
        const int expected = key == "connecting" ? 8 : key == "buffering" ? 5 : 1;
        ASSERT_EQ(expected, cameraPanelImages.value(key).size()) << key.toStdString();
        for (const QPixmap& frame : cameraPanelImages.value(key)) {
            EXPECT_FALSE(frame.isNull()) << key.toStdString();
        }
    }
    // Frames are distinct pictures in frame order, not copies of one.
    const QList<QPixmap>& connecting = cameraPanelImages.value("connecting");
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
    ASSERT_TRUE(writeFile(skin + "classes.css", "/* caf\xe9 */"));
    ASSERT_TRUE(writeFile(skin + "panels.css", "QPushButton{}"));
    ASSERT_TRUE(writeFile(skin + "dialogs.css", "QDialog{}"));
    ASSERT_TRUE(writeFile(program.path() + "/skins/default/icons/camerapanel/status_connecting_2.png",
                          readAll(QCoreApplication::applicationDirPath() +
                                  "/skins/default/icons/camerapanel/status_connecting_2.png")));

    TestLog log;
    initSkinPaths(program.path());
    initSkinPaths(program.path());

    EXPECT_EQ(QStringLiteral("QLabel{}/* caf\u00e9 */QPushButton{}QDialog{}"), qApp->styleSheet());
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

    initSkinPaths();  // leave the real skin for the tests after this one
}

TEST(SkinTest, ReadTextFileCutsAtNulAndGivesNothingForAMissingFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeFile(dir.path() + "/a.css", QByteArray("abc\0def", 7)));
    ASSERT_TRUE(writeFile(dir.path() + "/b.css", QByteArray("\0abc", 4)));
    EXPECT_EQ(QStringLiteral("abc"), readTextFile(dir.path() + "/a.css"));
    EXPECT_EQ(QString(), readTextFile(dir.path() + "/b.css"));
    EXPECT_EQ(QString(), readTextFile(dir.path() + "/missing.css"));
    EXPECT_EQ(QString(), readTextFile(dir.path()));  // a folder reads as nothing
}

TEST(SkinTest, QueuedSignalTypeNamesResolve)
{
    registerMetaTypes();
    for (const char* name : {"boost::uuids::uuid", "QUuid", "boost::posix_time::ptime", "std::string", "uint32_t",
                             "uint64_t", "time_t", "size_t"}) {
        EXPECT_NE(QMetaType::UnknownType, QMetaType::type(name)) << name;
    }
    EXPECT_EQ(QMetaType::type("unsigned int"), QMetaType::type("uint32_t"));
    EXPECT_EQ(QMetaType::type("unsigned long"), QMetaType::type("uint64_t"));
}
