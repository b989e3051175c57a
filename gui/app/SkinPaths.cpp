/*
 * Finds the skin beside the executable and loads its style sheet and camera tile pictures into
 * process-wide state. skinPath has to be set first, because loadStyleSheets and
 * initCameraPanelImages build their file names from it. A picture that fails to load is logged and
 * a sheet that cannot be opened adds no text, so start-up goes on with an incomplete skin. The
 * pixmaps are dropped again by a routine that Qt runs while the application object is being
 * destroyed.
 */
#include "SkinPaths.h"

#include "../timeline/TimelineTypes.h"

#include "Logging.h"
#include "System.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QUuid>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/uuid/uuid.hpp>

#include <cstdint>
#include <ctime>
#include <string>

QString skinPath;
QMap<QString, QList<QPixmap>> cameraPanelImages;

// Makes the types known to QVariant and to registerMetaTypes below; the macro has to stand outside
// any namespace.
Q_DECLARE_METATYPE(boost::uuids::uuid)
Q_DECLARE_METATYPE(boost::posix_time::ptime)
Q_DECLARE_METATYPE(std::string)

namespace {

const char* const LOG_CLASS_SKIN = "Skin";

// The shared sheets, in the order in which they are joined.
const char* const SHARED_STYLE_SHEETS[] = {
    "/styles/widgets.css",  "/styles/classes.css",      "/styles/panels.css",
    "/styles/timeline.css", "/styles/dialogs.css",
};

void releaseCameraPanelImages()
{
    // Pixmaps must go while the application object still exists.
    cameraPanelImages.clear();
}

// Frames are numbered from 1: a prefix ending in "status_buffering_" with count 5 reads
// status_buffering_1.png to status_buffering_5.png.
QList<QPixmap> loadFrames(const QString& prefix, int count)
{
    QList<QPixmap> frames;
    for (int i = 1; i <= count; ++i) {
        frames.append(loadSkinPixmap(QStringLiteral("%1%2.png").arg(prefix).arg(i)));
    }
    return frames;
}

}  // namespace

QString programFolder()
{
    // A relative module path is resolved against the working directory; then the file name is
    // dropped, so "/opt/app/gui" gives "/opt/app".
    const QString path = QString::fromStdString(System::GetModulePath());
    return QFileInfo(QFileInfo(path).absoluteFilePath()).absolutePath();
}

QString readTextFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    QByteArray bytes = file.readAll();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0) {
        bytes.truncate(nul);
    }
    return QString::fromLatin1(bytes);
}

QPixmap loadSkinPixmap(const QString& path)
{
    QPixmap pixmap(path);
    if (pixmap.isNull()) {
        // The set lasts as long as the process and is shared by all callers, hence the mutex.
        static QMutex mutex;
        static QSet<QString> reported;
        QMutexLocker lock(&mutex);
        if (!reported.contains(path)) {
            reported.insert(path);
            Logger::Log(LOG_WARN, LOG_CLASS_SKIN, "Skin picture missing or unreadable: %s", path.toStdString());
        }
    }
    return pixmap;
}

void registerMetaTypes()
{
    // Types of the recorder client and of the windows join here as they come into being.
    qRegisterMetaType<boost::uuids::uuid>("boost::uuids::uuid");
    qRegisterMetaType<QUuid>("QUuid");
    qRegisterMetaType<boost::posix_time::ptime>("boost::posix_time::ptime");
    qRegisterMetaType<std::string>("std::string");
    // Queued signals look their argument types up by the name written in the signature, so the
    // typedef names are registered too.
    qRegisterMetaType<std::uint32_t>("uint32_t");
    qRegisterMetaType<std::uint64_t>("uint64_t");
    qRegisterMetaType<std::time_t>("time_t");
    qRegisterMetaType<std::size_t>("size_t");
    qRegisterMetaType<Timeline::RecordsGroup>("Timeline::RecordsGroup");
}

void loadStyleSheets()
{
    // The order of joining matters: of two equally specific rules the later one wins.
    QString text;
    for (const char* name : SHARED_STYLE_SHEETS) {
        text += readTextFile(skinPath + QLatin1String(name));
    }
    qApp->setStyleSheet(text);
}

void initCameraPanelImages()
{
    cameraPanelImages.clear();
    const QString icons = skinPath + QStringLiteral("/icons/camerapanel/");
    const QString images = skinPath + QStringLiteral("/images/camerapanel/");
    cameraPanelImages.insert("background", {loadSkinPixmap(images + "empty_camera_screen.png")});
    cameraPanelImages.insert("hidden", {loadSkinPixmap(images + "bg_hidden_camera.png")});
    cameraPanelImages.insert("logo", {loadSkinPixmap(icons + "status_empty_logo.png")});
    cameraPanelImages.insert("norecdata", {loadSkinPixmap(icons + "no_recorded_data.png")});
    cameraPanelImages.insert("notenoughres", {loadSkinPixmap(icons + "not_enough_resources.png")});
    cameraPanelImages.insert("bandlimit", {loadSkinPixmap(icons + "bandlimit.png")});
    cameraPanelImages.insert("accessdenied", {loadSkinPixmap(icons + "status_accessdenied.png")});
    cameraPanelImages.insert("nostream", {loadSkinPixmap(icons + "status_nostream.png")});
    cameraPanelImages.insert("waiting", {loadSkinPixmap(icons + "status_waiting.png")});
    cameraPanelImages.insert("connecting", loadFrames(icons + "status_connecting_", 8));
    cameraPanelImages.insert("buffering", loadFrames(icons + "status_buffering_", 5));
}

void initSkinPaths(const QString& folder)
{
    registerMetaTypes();

    // The folder comes without a trailing slash: "/opt/app" gives "/opt/app/skins/default/". The
    // search paths are set before the sheets are loaded, since the sheets refer to pictures
    // through them.
    skinPath = folder + QStringLiteral("/skins/default/");
    QDir::setSearchPaths(QStringLiteral("icons"), {skinPath + QStringLiteral("icons")});
    QDir::setSearchPaths(QStringLiteral("images"), {skinPath + QStringLiteral("images")});

    loadStyleSheets();
    initCameraPanelImages();

    // A repeated call reloads the skin but does not add the routine a second time.
    static bool releaseRegistered = false;
    if (!releaseRegistered) {
        releaseRegistered = true;
        qAddPostRoutine(releaseCameraPanelImages);
    }
}

void initSkinPaths()
{
    initSkinPaths(programFolder());
}
