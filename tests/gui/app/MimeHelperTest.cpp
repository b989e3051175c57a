/*
 * Checks the data a dragged channel travels in, packed and read back directly without a real drag.
 * A channel is packed together with the id of its source tile, and reading must give back both or
 * refuse and leave the caller's variables alone. The id comes from DragSourceRegistry, which turns
 * it back into the object as long as that lives. A separate process mark tells data of this
 * program from that of another. For the refusals the payload is also built by hand, so that one
 * part at a time can be spoiled.
 */
#include "DragSourceRegistry.h"
#include "MimeHelper.h"
#include "TestChannels.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDataStream>

#include <memory>

namespace {

TEST(MimeHelperTest, ChannelDataRoundTripsWithItsSource)
{
    const ChannelInfo channel = makeChannel("tcp://127.0.0.1:9000", "Hof");
    QObject tile;
    const quint64 tileId = DragSourceRegistry::add(&tile);
    EXPECT_NE(0u, tileId);
    // Runs once with 0, which stands for no registered source, and once with a real id.
    for (const quint64 source : {quint64(0), tileId}) {
        std::unique_ptr<QMimeData> data(createChannelMimeData(channel, source));
        ASSERT_TRUE(data);
        EXPECT_TRUE(hasChannelMimeFormat(data.get()));
        EXPECT_FALSE(hasDeviceMimeFormat(data.get()) || hasServerMimeFormat(data.get()) || hasArchiveMimeFormat(data.get()));
        EXPECT_TRUE(isOwnProcessMimeData(data.get()));
        ChannelInfo back;
        // Starts at a value other than 0, so the first round fails if reading leaves it untouched.
        quint64 from = 77;
        ASSERT_TRUE(readChannelMimeData(data.get(), back, from));
        EXPECT_TRUE(back == channel);
        // Compares the whole message as well, so that the test does not depend on which fields
        // operator== looks at.
        EXPECT_EQ(channel.chan.SerializeAsString(), back.chan.SerializeAsString());
        EXPECT_EQ(source, from);
    }
    EXPECT_EQ(&tile, DragSourceRegistry::find(tileId));
}

TEST(MimeHelperTest, SourceIdsOfUnknownOrDeletedTilesFindNothing)
{
    auto* tile = new QObject;
    const quint64 id = DragSourceRegistry::add(tile);
    // The second object is a child of the first, so a single delete must make both ids find
    // nothing.
    const quint64 other = DragSourceRegistry::add(new QObject(tile));
    EXPECT_NE(id, other);
    EXPECT_EQ(nullptr, DragSourceRegistry::find(0));
    EXPECT_EQ(nullptr, DragSourceRegistry::find(id + 1000));
    delete tile; // its child goes with it
    EXPECT_EQ(nullptr, DragSourceRegistry::find(id));
    EXPECT_EQ(nullptr, DragSourceRegistry::find(other));
    // Removing an id whose object is already gone must do no harm.
    DragSourceRegistry::remove(id);
    DragSourceRegistry::remove(other);
    EXPECT_EQ(0u, DragSourceRegistry::add(nullptr));
}

TEST(MimeHelperTest, DataOfAnotherProcessIsRecognised)
{
    const qint64 pid = QCoreApplication::applicationPid();
    // With a process id of 1234 the first value is "1235" and the last "1234x", which a parser
    // that stops at the first letter would accept.
    const QByteArray cases[] = {QByteArray::number(pid + 1), QByteArray("abc"), QByteArray(), QByteArray("-1"),
                                QByteArray::number(pid) + "x"};
    for (const QByteArray& value : cases) {
        QMimeData data;
        data.setData(APPLICATION_MIME_FORMAT, value);
        EXPECT_FALSE(isOwnProcessMimeData(&data)) << value.toStdString();
    }
    QMimeData none;
    EXPECT_FALSE(isOwnProcessMimeData(&none));
    EXPECT_FALSE(isOwnProcessMimeData(nullptr));
}

// QDataStream writes no field names, so the order and types here must match what the reader
// expects: endpoint, uuid, message, then the source as 8 bytes.
QByteArray payload(const QString& endpoint, const QString& uuid, const QByteArray& chan, bool withSource)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << endpoint << uuid << chan;
    if (withSource) {
        out << quint64(5);
    }
    return bytes;
}

TEST(MimeHelperTest, MalformedPayloadsAreRefused)
{
    const ChannelInfo channel = makeChannel("tcp://127.0.0.1:9000", "Hof");
    const QString uuid = QString::fromStdString(uuidText(channel.id));
    const QByteArray chan = QByteArray::fromStdString(channel.chan.SerializeAsString());
    const QString ep = QStringLiteral("tcp://127.0.0.1:9000");
    const QByteArray good = payload(ep, uuid, chan, true);

    // Apart from the empty and garbage rows, each case spoils one thing in an otherwise good
    // payload. "cut short" loses 3 of the 8 bytes of the source, so everything before it still
    // reads well and the failure comes only at the end.
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"garbage", QByteArray("\xff\xff\xff\x7f garbage", 12)},
        {"cut short", good.left(good.size() - 3)},
        {"no source", payload(ep, uuid, chan, false)},
        {"not a uuid", payload(ep, QStringLiteral("not-a-uuid"), chan, true)},
        {"braced uuid", payload(ep, QLatin1Char('{') + uuid + QLatin1Char('}'), chan, true)},
        {"damaged message", payload(ep, uuid, QByteArray("\x0a\xff\x01"), true)},
        {"incomplete message", payload(ep, uuid, QByteArray(), true)},
    };
    for (const auto& c : cases) {
        std::unique_ptr<QMimeData> data(createMimeData(CHANNEL_MIME_FORMAT, c.bytes));
        ChannelInfo back = channel;
        // Known values in both variables show up a reader that fills in part of the result before
        // it refuses.
        back.endpoint = "kept";
        quint64 source = 9;
        EXPECT_FALSE(readChannelMimeData(data.get(), back, source)) << c.what;
        EXPECT_EQ("kept", back.endpoint) << c.what;
        EXPECT_EQ(9u, source) << c.what;
    }
    // The unspoiled payload must be accepted; otherwise the refusals above could come from the way
    // payload() packs it.
    std::unique_ptr<QMimeData> data(createMimeData(CHANNEL_MIME_FORMAT, good));
    ChannelInfo back;
    quint64 source = 0;
    EXPECT_TRUE(readChannelMimeData(data.get(), back, source));

    QMimeData other;
    EXPECT_FALSE(readChannelMimeData(&other, back, source));
    EXPECT_FALSE(readChannelMimeData(nullptr, back, source));

    // Only the name is set, so the message is incomplete, and creating the data must give null
    // instead of something no reader would accept.
    ChannelInfo incomplete;
    incomplete.chan.set_name("only a name");
    EXPECT_EQ(nullptr, createChannelMimeData(incomplete, 0));
}

} // namespace
