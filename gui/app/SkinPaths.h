#pragma once

// The skin and the types of queued signals, prepared once at start-up before any window.
//
// The skin lies beside the program: "<program folder>/skins/default/". Skin files are
// addressed as skinPath followed directly by a relative name ("/styles/dialogs.css");
// the double slash that this gives is harmless. QDir knows the prefixes "icons:" and
// "images:" for the skin's two picture folders, which the style sheets use.

#include <QList>
#include <QMap>
#include <QPixmap>
#include <QString>

// The skin folder, ending with a slash; empty until initSkinPaths has run.
extern QString skinPath;

// Named picture sequences of the camera tiles: one picture for a still, several frames
// for an animation. A picture that does not load is a null pixmap in its place.
extern QMap<QString, QList<QPixmap>> cameraPanelImages;

// In this order: registerMetaTypes, the skin folder and its search paths, loadStyleSheets,
// initCameraPanelImages. The first form takes the folder of the running executable.
void initSkinPaths();
void initSkinPaths(const QString& programFolder);

void registerMetaTypes();
// The application's style sheet: the five shared sheets of the skin joined as they stand.
void loadStyleSheets();
void initCameraPanelImages();

// The whole file as Latin-1 text up to its first NUL byte; empty when it cannot be opened.
QString readTextFile(const QString& fileName);

// A picture of the skin (a full path). A file that does not load gives a null pixmap and
// one WARN line for that path, however often it is asked for.
QPixmap loadSkinPixmap(const QString& path);

// The folder that holds the running executable (no trailing slash).
QString programFolder();
