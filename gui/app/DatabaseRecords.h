/*
 * Plain value structs carry rows between the database statements and their callers, with no checks
 * of their own. They nest: a device holds its channels in a map with string keys, a view holds its
 * layout and cameras, and a layout holds its cells. Row ids start at -1, except a user's, which
 * starts at 0, so a test for an unset id differs there.
 */
#pragma once

// One value type per row of the local database's tables.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPoint>
#include <QString>
#include <QUuid>
#include <QVariant>

struct UserRecord
{
    UserRecord() = default;
    UserRecord(const QString& name, const QString& pass, const QString& mail, int userId)
        : id(userId), username(name), password(pass), email(mail) {}

    int id = 0;
    QString username;
    QString password;
    QString email;
    bool autologin = false;
    int currentViewIndex = -1;
};

struct UserRightsRecord
{
    bool devices = false;
    bool playback = false;
    bool exportRight = false;
    bool userSetup = false;
    bool guiSetup = false;
    bool clientSetup = false;
    bool multiMonitor = false;
    bool audio = false;
    bool ptz = false;
    bool tabs = false;
};

struct ChannelRecord
{
    int id = -1;
    QString uuid;
    QString name;
    bool rightLive = false;
    bool rightPlayback = false;
    bool rightExport = false;
    bool rightAudio = false;
    bool rightPtz = false;
};

struct DeviceRecord
{
    int id = -1;
    QString name;
    QString address;
    int port = 0;
    QString p2pid;
    QString login;
    QString pass; // the recorder password in clear, only in memory
    int cmet = 0;
    int dmet = 0;
    QMap<QString, ChannelRecord> channels;

    QString endpoint() const
    {
        if (cmet != 0) {
            return QStringLiteral("p2p://") + p2pid + QLatin1Char(':') + QString::number(port);
        }
        return QStringLiteral("tcp://") + address + QLatin1Char(':') + QString::number(port);
    }
};

struct SettingRecord
{
    int id = -1;
    QString name;
    QVariant value;
};

struct ViewLayoutCellRecord
{
    int id = -1;
    QPoint position;
    int width = 0;
    int height = 0;
};

struct ViewLayoutRecord
{
    int id = -1;
    QUuid uuid;
    QString name;
    int resolution = 0;
    QList<ViewLayoutCellRecord> cells;
};

struct ViewCameraRecord
{
    int id = -1;
    int viewPos = -1;
    QString chanUuid;
    QString endpoint;
    QByteArray chanData;
};

struct ViewRecord
{
    int id = -1;
    QUuid uuid;
    QString name;
    bool bookmark = false;
    int monitorType = -1;
    int monitorScreenIndex = -1;
    int expandedCameraIndex = -1;
    ViewLayoutRecord layout;
    QList<ViewCameraRecord> cameras;
    int tabIndex = -1;
};
