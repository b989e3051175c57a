#pragma once
// Reads an exported file two ways: our own walk of its RIFF chunks (header,
// stream header, the pictures in the movi list, the index), and Debian's ffprobe,
// a reader that owes nothing to our writer. ffprobe may be missing where the test
// set-up did not install it; the caller then skips only that reading.

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSize>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstring>

namespace exporttest {

struct AviFacts
{
    bool valid = false;
    uint32_t headerFrames = 0;  // avih's total frames
    uint32_t rate = 0;          // strh's rate over scale: pictures per second
    int moviFrames = 0;         // "00dc" chunks
    int indexFrames = 0;        // idx1 entries
    int decoded = 0;            // pictures a JPEG reader decodes
    QSize size;
};

inline AviFacts readAvi(const QString& path)
{
    AviFacts facts;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return facts;
    }
    const QByteArray data = file.readAll();
    const auto u32 = [&](int at) {
        uint32_t v = 0;
        if (at >= 0 && at + 4 <= data.size()) {
            std::memcpy(&v, data.constData() + at, 4);
        }
        return v;
    };
    const auto tag = [&](int at) { return data.mid(at, 4); };
    const auto find = [&](const char* id, int from, int to) {
        for (int at = from; at + 8 <= to;) {
            const int size = int(u32(at + 4));
            if (tag(at) == id || (tag(at) == "LIST" && tag(at + 8) == id)) {
                return at;
            }
            at += 8 + size + (size & 1);
        }
        return -1;
    };
    const int end = data.size();
    if (end < 12 || tag(0) != "RIFF" || tag(8) != "AVI " || int(u32(4)) + 8 != end) {
        return facts;
    }
    const int hdrl = find("hdrl", 12, end);
    const int movi = find("movi", 12, end);
    const int idx1 = find("idx1", 12, end);
    if (hdrl < 0 || movi < 0 || idx1 < movi) {
        return facts;
    }
    const int hdrlEnd = hdrl + 8 + int(u32(hdrl + 4));
    const int avih = find("avih", hdrl + 12, hdrlEnd);
    const int strl = find("strl", hdrl + 12, hdrlEnd);
    if (avih < 0 || strl < 0) {
        return facts;
    }
    const int strlEnd = strl + 8 + int(u32(strl + 4));
    const int strh = find("strh", strl + 12, strlEnd);
    if (strh < 0 || tag(strh + 8) != "vids" || tag(strh + 12) != "MJPG" || find("strf", strl + 12, strlEnd) < 0) {
        return facts;
    }
    facts.headerFrames = u32(avih + 8 + 16);
    const uint32_t scale = u32(strh + 8 + 20);
    facts.rate = scale != 0 ? u32(strh + 8 + 24) / scale : 0;
    const int moviEnd = movi + 8 + int(u32(movi + 4));
    for (int at = movi + 12; at + 8 <= moviEnd;) {
        const int size = int(u32(at + 4));
        if (tag(at) == "00dc") {
            ++facts.moviFrames;
            QImage picture;
            if (picture.loadFromData(data.mid(at + 8, size), "JPG")) {
                ++facts.decoded;
                facts.size = picture.size();
            }
        }
        at += 8 + size + (size & 1);
    }
    facts.indexFrames = int(u32(idx1 + 4) / 16);
    facts.valid = true;
    return facts;
}

struct ProbeFacts
{
    bool ran = false;
    int streams = 0;
    QString codec;
    int frames = -1;
    double duration = -1;
    QString output;
};

inline QString ffprobePath()
{
    return QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
}

// ffprobe's count of the streams, and of the first video stream its codec, the
// pictures it decodes and the duration.
inline ProbeFacts probeAvi(const QString& path)
{
    ProbeFacts facts;
    const QString tool = ffprobePath();
    if (tool.isEmpty()) {
        return facts;
    }
    QProcess process;
    process.start(tool, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                         QStringLiteral("-show_entries"),
                         QStringLiteral("format=nb_streams,duration:stream=codec_name,nb_read_frames"),
                         QStringLiteral("-of"), QStringLiteral("default=noprint_wrappers=1"), path});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(5000);
        facts.output = QString::fromUtf8(process.readAllStandardError());
        return facts;
    }
    facts.ran = true;
    facts.output = QString::fromUtf8(process.readAllStandardOutput());
    for (const QString& line : facts.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString key = line.section(QLatin1Char('='), 0, 0).trimmed();
        const QString value = line.section(QLatin1Char('='), 1).trimmed();
        if (key == QLatin1String("nb_streams")) {
            facts.streams = value.toInt();
        } else if (key == QLatin1String("codec_name") && facts.codec.isEmpty()) {
            facts.codec = value;
        } else if (key == QLatin1String("nb_read_frames") && facts.frames < 0) {
            facts.frames = value.toInt();
        } else if (key == QLatin1String("duration")) {
            facts.duration = value.toDouble();
        }
    }
    return facts;
}

}  // namespace exporttest
