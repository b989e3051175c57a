#pragma once
// Drag-and-drop data of channels between the explorer and the tiles, inside
// this process only. The payload carries no pointer: the tile a drag starts
// from travels as the id that DragSourceRegistry gave it, 0 for the explorer.

#include <QByteArray>
#include <QDataStream>
#include <QMimeData>
#include <QString>

class ChannelInfo;

extern const QString CHANNEL_MIME_FORMAT;     // "Quorel.Channel"
extern const QString APPLICATION_MIME_FORMAT; // "Quorel.ApplicationInfo"
extern const QString DEVICE_MIME_FORMAT;      // "Quorel.Device"
extern const QString SERVER_MIME_FORMAT;      // "Quorel.Server"
extern const QString ARCHIVE_MIME_FORMAT;     // "Quorel.Archive"

// Endpoint, uuid text and the serialized channel message. False when the
// channel message is incomplete or does not serialize; nothing is written then.
bool writeChannelMimeStream(QDataStream& stream, const ChannelInfo& channel);
// False for a payload that is cut short, holds no uuid text or no complete
// channel message; the channel is left as it was then.
bool readChannelMimeStream(QDataStream& stream, ChannelInfo& channel);

// A new QMimeData (the drag takes ownership) with the channel and the source id,
// or null when the channel cannot be written.
QMimeData* createChannelMimeData(const ChannelInfo& channel, quint64 source);
QMimeData* createMimeData(const QString& format, const QByteArray& data);
bool readChannelMimeData(const QMimeData* data, ChannelInfo& channel, quint64& source);

bool isOwnProcessMimeData(const QMimeData* data);
bool hasChannelMimeFormat(const QMimeData* data);
bool hasDeviceMimeFormat(const QMimeData* data);
bool hasServerMimeFormat(const QMimeData* data);
bool hasArchiveMimeFormat(const QMimeData* data);
