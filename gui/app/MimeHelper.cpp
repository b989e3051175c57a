/*
 * Packs a channel into Qt drag data and reads it back. createChannelMimeData streams the endpoint,
 * the uuid text, the message bytes and then the source id; readChannelMimeData must read them in
 * the same order, because the stream carries no field names. createMimeData adds the process id as
 * a second format, which isOwnProcessMimeData compares; reading a channel does not look at it.
 * Both readers fill their outputs only after every check has passed.
 */
#include "MimeHelper.h"

#include "Logging.h"
#include "Types.h"

#include <QCoreApplication>

#include <boost/lexical_cast.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <string>

const QString CHANNEL_MIME_FORMAT = QStringLiteral("Quorel.Channel");
const QString APPLICATION_MIME_FORMAT = QStringLiteral("Quorel.ApplicationInfo");
const QString DEVICE_MIME_FORMAT = QStringLiteral("Quorel.Device");
const QString SERVER_MIME_FORMAT = QStringLiteral("Quorel.Server");
const QString ARCHIVE_MIME_FORMAT = QStringLiteral("Quorel.Archive");

bool writeChannelMimeStream(QDataStream& stream, const ChannelInfo& channel)
{
    // Asked first, so that missing required fields get their own log line and the message does not
    // reach SerializeToString.
    if (!channel.chan.IsInitialized()) {
        Logger::Log(LOG_ERROR, "MimeHelper", "A channel without its required fields is not dragged");
        return false;
    }
    std::string bytes;
    if (!channel.chan.SerializeToString(&bytes)) {
        Logger::Log(LOG_ERROR, "MimeHelper", "The channel message did not serialize");
        return false;
    }
    // The byte array is built with an explicit length, since a serialized message may contain zero
    // bytes. The uuid travels as text and is parsed again on reading.
    stream << QString::fromStdString(channel.endpoint)
           << QString::fromStdString(boost::lexical_cast<std::string>(channel.id))
           << QByteArray(bytes.data(), static_cast<int>(bytes.size()));
    return stream.status() == QDataStream::Ok;
}

bool readChannelMimeStream(QDataStream& stream, ChannelInfo& channel)
{
    QString endpoint;
    QString uuidText;
    QByteArray bytes;
    stream >> endpoint >> uuidText >> bytes;
    // One check covers all three reads: a QDataStream keeps its first error, and later reads do
    // not clear it.
    if (stream.status() != QDataStream::Ok) {
        return false;
    }
    ChannelInfo result;
    result.endpoint = endpoint.toStdString();
    try {
        // lexical_cast throws on text that is not a uuid; the catch turns that into an ordinary
        // false.
        result.id = boost::lexical_cast<boost::uuids::uuid>(uuidText.toStdString());
    } catch (const boost::bad_lexical_cast&) {
        return false;
    }
    if (!result.chan.ParseFromArray(bytes.constData(), bytes.size()) || !result.chan.IsInitialized()) {
        return false;
    }
    channel = result;
    return true;
}

QMimeData* createChannelMimeData(const ChannelInfo& channel, quint64 source)
{
    QByteArray payload;
    {
        // The stream writes into payload, so this block ends its life before payload is handed on.
        QDataStream stream(&payload, QIODevice::WriteOnly);
        if (!writeChannelMimeStream(stream, channel)) {
            return nullptr;
        }
        // The id follows the channel part, so the two stream functions need not know of it.
        stream << source;
    }
    return createMimeData(CHANNEL_MIME_FORMAT, payload);
}

QMimeData* createMimeData(const QString& format, const QByteArray& data)
{
    auto* mime = new QMimeData();
    mime->setData(format, data);
    // Decimal text, for instance "4321" for process 4321; isOwnProcessMimeData parses it with the
    // same base 10.
    mime->setData(APPLICATION_MIME_FORMAT, QByteArray::number(QCoreApplication::applicationPid(), 10));
    return mime;
}

bool readChannelMimeData(const QMimeData* data, ChannelInfo& channel, quint64& source)
{
    if (!data || !data->hasFormat(CHANNEL_MIME_FORMAT)) {
        return false;
    }
    const QByteArray payload = data->data(CHANNEL_MIME_FORMAT);
    QDataStream stream(payload);
    ChannelInfo read;
    if (!readChannelMimeStream(stream, read)) {
        return false;
    }
    quint64 from = 0;
    stream >> from;
    // A payload that ends right after the channel has no id to read and fails here, with channel
    // and source still untouched.
    if (stream.status() != QDataStream::Ok) {
        return false;
    }
    channel = read;
    source = from;
    return true;
}

bool isOwnProcessMimeData(const QMimeData* data)
{
    if (!data || !data->hasFormat(APPLICATION_MIME_FORMAT)) {
        return false;
    }
    bool ok = false;
    const qulonglong pid = data->data(APPLICATION_MIME_FORMAT).toULongLong(&ok, 10);
    // Text that is no number also yields 0, so ok decides before the comparison counts.
    return ok && pid == static_cast<qulonglong>(QCoreApplication::applicationPid());
}

bool hasChannelMimeFormat(const QMimeData* data)
{
    return data && data->hasFormat(CHANNEL_MIME_FORMAT);
}

bool hasDeviceMimeFormat(const QMimeData* data)
{
    return data && data->hasFormat(DEVICE_MIME_FORMAT);
}

bool hasServerMimeFormat(const QMimeData* data)
{
    return data && data->hasFormat(SERVER_MIME_FORMAT);
}

bool hasArchiveMimeFormat(const QMimeData* data)
{
    return data && data->hasFormat(ARCHIVE_MIME_FORMAT);
}
