// Frames, formats, and the weakly held sink set of a stream source.

#include "AvFrame.h"
#include "MediaFormat.h"
#include "StreamSinkAbstract.h"
#include "StreamSourceAbstract.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <sstream>
#include <vector>

namespace {

// Checks how formats compare and print, how frames own or share their bytes, and how a source
// passes frames to sinks it holds only weakly. Small builders make the formats and frames, and the
// counting and recording classes turn hook calls and deliveries into values the tests can compare.
// A frame goes from DeliverFrame to the sinks still alive, and a sink's OnFrame reports a format
// change apart from processing. Format code 0 marks a frame that is not processed at all.
MediaFormat Picture(int32_t code, uint32_t width, uint32_t height)
{
    MediaFormat format(code);
    format.params.picture.width = width;
    format.params.picture.height = height;
    return format;
}

// The last argument lands in a word outside value and number. Equality ignores it, which the
// "second family, same" case shows with 1 against 2.
MediaFormat Second(int32_t code, double value, int32_t number, uint32_t word2 = 0)
{
    MediaFormat format(code);
    format.params.second.value = value;
    format.params.second.number = number;
    format.params.words[3] = word2;
    return format;
}

// The code decides which fields count. Codes 10, 12 and 13 compare value and number as numbers, so
// a NaN value makes two otherwise identical formats unequal. Code 20 belongs to neither family,
// and there Picture's width and height merely supply the two words compared.
TEST(MediaFormatTest, EqualityFollowsTheCodeFamily)
{
    const struct {
        const char* what;
        MediaFormat a;
        MediaFormat b;
        bool equal;
    } cases[] = {
        {"same picture", Picture(1, 640, 480), Picture(1, 640, 480), true},
        {"other height", Picture(1, 640, 480), Picture(1, 640, 481), false},
        {"other code", Picture(1, 640, 480), Picture(5, 640, 480), false},
        {"defaults", MediaFormat(), MediaFormat(), true},
        {"second family, other value", Second(10, 1.5, 7), Second(10, 2.5, 7), false},
        {"second family, other number", Second(12, 1.5, 7), Second(12, 1.5, 8), false},
        {"second family, same", Second(13, 1.5, 7, 1), Second(13, 1.5, 7, 2), true},
        {"second family, NaN", Second(10, std::nan(""), 7), Second(10, std::nan(""), 7), false},
        {"other codes compare two words", Picture(20, 1, 2), Picture(20, 1, 2), true},
        {"other codes, other word", Picture(20, 1, 2), Picture(20, 1, 3), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.equal, c.a == c.b) << c.what;
        // Inequality has to be the exact opposite in every case, including NaN, where == is false
        // and != is true.
        EXPECT_EQ(!c.equal, c.a != c.b) << c.what;
    }
    // Code-10 formats with the same first words but other doubles differ.
    MediaFormat a = Second(10, 1.0, 3);
    MediaFormat b = a;
    // Doubles are compared without a tolerance: a difference of 0.0000001 is enough to make the
    // formats unequal.
    b.params.second.value = 1.0000001;
    EXPECT_FALSE(a == b);
}

// Code 0 and the codes without a text of their own print only a prefix with its trailing space,
// never a size. The width 4000000000 is above the signed 32-bit maximum of 2147483647, so signed
// printing would show a negative number.
TEST(MediaFormatTest, TextFormAndFamilies)
{
    const struct {
        MediaFormat format;
        const char* text;
    } cases[] = {
        {MediaFormat(), "Unknown "},
        {Picture(5, 640, 480), "H264 AVC 640x480"},
        {Picture(1, 4000000000u, 1), "RGB888 4000000000x1"},
        {Picture(6, 1, 2), "JPEG 1x2"},
        {Picture(7, 3, 4), "NV12 3x4"},
        {MediaFormat(8), "TODO: "},
        {MediaFormat(10), "TODO: "},
        {MediaFormat(-1), "TODO: "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.text, c.format.ToString());
        std::ostringstream out;
        out << c.format;
        EXPECT_EQ(c.text, out.str());
    }
    // 9 and 10 sit on either side of the border between the families, so a shifted range check
    // fails here.
    EXPECT_TRUE(MediaFormat(9).IsPicture());
    EXPECT_FALSE(MediaFormat(10).IsPicture());
    EXPECT_TRUE(MediaFormat(13).IsSecondFamily());
    EXPECT_FALSE(MediaFormat(0).IsSecondFamily());
}

TEST(AvFrameTest, DefaultsAndConstructors)
{
    AvFrame frame;
    EXPECT_EQ(-1, frame.m_number1);
    EXPECT_EQ(-1, frame.m_number2);
    EXPECT_TRUE(frame.m_time3.is_not_a_date_time());
    EXPECT_EQ(0, frame.m_number4);
    EXPECT_EQ(0, frame.m_number5);
    EXPECT_TRUE(frame.m_payload.Empty());
    EXPECT_EQ(0, frame.m_format.code);
    EXPECT_FALSE(frame.m_flag);
    // Ends the test on a null buffer, since the loop below reads through it.
    ASSERT_TRUE(frame.m_sideBuffer);
    for (uint32_t i = 0; i < AvFrame::SIDE_BUFFER_SIZE; ++i) {
        ASSERT_EQ(0, frame.m_sideBuffer[i]);
    }

    const boost::posix_time::ptime t(boost::gregorian::date(2024, 1, 2));
    // After the size 100, the values 4, 1 and 2 go to m_number4, m_number1 and m_number2 in that
    // order; being different, they expose a swap.
    AvFrame sized(Picture(5, 2, 2), 100, 4, 1, 2, t);
    EXPECT_EQ(100u, sized.m_payload.Size());
    EXPECT_EQ(sized.m_storage.get(), sized.m_payload.Data());
    EXPECT_EQ(4, sized.m_number4);
    EXPECT_EQ(1, sized.m_number1);
    EXPECT_EQ(2, sized.m_number2);
    EXPECT_EQ(t, sized.m_time3);
    EXPECT_TRUE(sized.m_time6.is_not_a_date_time());

    unsigned char bytes[4] = {1, 2, 3, 4};
    // The last argument selects between copying the bytes and viewing them. A viewing frame has no
    // storage of its own, so the caller's array must outlive it.
    AvFrame copied(Picture(5, 2, 2), bytes, 4, 0, 0, 0, t, true);
    AvFrame viewed(Picture(5, 2, 2), bytes, 4, 0, 0, 0, t, false);
    bytes[0] = 9;
    EXPECT_EQ(1, copied.m_payload.Data()[0]) << "the copy is the frame's own";
    EXPECT_EQ(9, viewed.m_payload.Data()[0]) << "the view is the caller's bytes";
    EXPECT_FALSE(viewed.m_storage);
}

TEST(AvFrameTest, CopiesSharePayloadButNotTheSideBuffer)
{
    AvFrame source(Picture(5, 2, 2), 8, 0, 0, 0, boost::posix_time::ptime());
    source.m_payload.Data()[0] = 7;
    source.m_sideBuffer[0] = 42;
    source.m_flag = true;
    source.m_number5 = 55;

    // A write to the payload through either frame shows in both, while each frame can change its
    // side buffer alone. Code that needs separate payload bytes has to use DeepCopy.
    AvFrame copy(source);
    EXPECT_EQ(source.m_payload.Data(), copy.m_payload.Data());
    EXPECT_EQ(42, copy.m_sideBuffer[0]);
    EXPECT_NE(source.m_sideBuffer.get(), copy.m_sideBuffer.get());
    EXPECT_TRUE(copy.m_flag);
    EXPECT_EQ(55, copy.m_number5);

    AvFrame assigned;
    assigned = source;
    EXPECT_EQ(source.m_payload.Data(), assigned.m_payload.Data());
    EXPECT_EQ(42, assigned.m_sideBuffer[0]);
    EXPECT_NE(source.m_sideBuffer.get(), assigned.m_sideBuffer.get());
    AvFrame& self = assigned;
    // Self-assignment: releasing the old side buffer before copying from it would lose the 42.
    assigned = self;
    EXPECT_EQ(42, assigned.m_sideBuffer[0]);

    AvFrame deep = source.DeepCopy();
    EXPECT_NE(source.m_payload.Data(), deep.m_payload.Data());
    EXPECT_EQ(7, deep.m_payload.Data()[0]);
    EXPECT_EQ(8u, deep.m_payload.Size());
    // A frame without a payload can be deep-copied too, and the result is empty as well.
    EXPECT_TRUE(AvFrame().DeepCopy().m_payload.Empty());

    boost::shared_array<unsigned char> shared(new unsigned char[3]);
    // Takes a share in the array without copying it, and replaces both the data pointer and the
    // old size of 8.
    deep.SetPayload(shared, 3);
    EXPECT_EQ(shared.get(), deep.m_payload.Data());
    EXPECT_EQ(3u, deep.m_payload.Size());
}

// Counts the calls instead of setting flags, so a hook that runs once too often is noticed.
class CountingSource : public StreamSourceAbstract {
public:
    int firstSink = 0;
    int noSinks = 0;
    void OnFirstSink() override { ++firstSink; }
    void OnNoSinks() override { ++noSinks; }
};

// Keeps only the code and the formats of what it receives, so it never holds on to a frame's
// payload.
class RecordingSink : public StreamSinkAbstract {
public:
    std::vector<int32_t> processed;
    std::vector<std::pair<MediaFormat, MediaFormat>> changes;
    void ProcessFrame(const AvFrame& frame) override { processed.push_back(frame.m_format.code); }
    void OnFormatChanged(const MediaFormat& oldFormat, const MediaFormat& newFormat, const AvFrame&) override
    {
        changes.emplace_back(oldFormat, newFormat);
    }
};

// The frame has no payload; whether it is delivered or reported as a change depends on its format
// alone.
AvFrame FrameOf(const MediaFormat& format)
{
    AvFrame frame;
    frame.m_format = format;
    return frame;
}

// The two hooks are not a matched pair. OnFirstSink runs when a live sink joins a set without one,
// while OnNoSinks runs after every removal that leaves none, even if none was there before. This
// test ends with 1 call against 3, so an override of OnNoSinks must tolerate repeats.
TEST(StreamSourceTest, OneEntryPerSinkAndHooksAtTheEdges)
{
    CountingSource source;
    auto sink = boost::make_shared<RecordingSink>();
    boost::shared_ptr<StreamSinkInterface> other(sink);  // a second name of the same object
    source.AddSink(sink);
    // Both pointers share ownership of one object, so the set recognises it and neither the count
    // nor the hook moves.
    source.AddSink(boost::weak_ptr<StreamSinkInterface>(other));
    EXPECT_EQ(1, source.GetSinkCount());
    EXPECT_EQ(1, source.firstSink);

    auto second = boost::make_shared<RecordingSink>();
    source.AddSink(second);
    EXPECT_EQ(2, source.GetSinkCount());
    EXPECT_EQ(1, source.firstSink);

    source.RemoveSink(sink);
    EXPECT_EQ(0, source.noSinks);
    source.RemoveSink(second);
    EXPECT_EQ(1, source.noSinks);
    source.RemoveSink(second);  // not in the set: still no live sink
    EXPECT_EQ(2, source.noSinks);
    source.RemoveAllSinks();  // empty set: the hook runs anyway
    EXPECT_EQ(3, source.noSinks);
    EXPECT_FALSE(source.HasSinks());
}

TEST(StreamSourceTest, ExpiredSinksArePrunedAndSkipped)
{
    CountingSource source;
    {
        // The source's reference is weak, so the sink dies at the end of this block and leaves an
        // expired entry behind.
        auto gone = boost::make_shared<RecordingSink>();
        source.AddSink(gone);
    }
    EXPECT_EQ(1, source.firstSink);
    auto sink = boost::make_shared<RecordingSink>();
    source.AddSink(sink);
    EXPECT_EQ(2, source.firstSink) << "the expired entry does not count";
    EXPECT_EQ(1, source.GetSinkCount());

    source.DeliverFrame(FrameOf(MediaFormat(0)));
    EXPECT_TRUE(sink->processed.empty()) << "code 0 reaches no sink";
    source.DeliverFrame(FrameOf(Picture(5, 1, 1)));
    EXPECT_EQ(std::vector<int32_t>{5}, sink->processed);
    // Expiry alone runs no hook: OnFirstSink has been called twice by now with no OnNoSinks in
    // between.
    EXPECT_EQ(0, source.noSinks);

    // Drops the last owner; the source learns of it only at its next delivery.
    sink.reset();
    source.DeliverFrame(FrameOf(Picture(5, 1, 1)));
    EXPECT_EQ(1, source.noSinks) << "a delivery that finds every sink gone";
    source.DeliverFrame(FrameOf(Picture(5, 1, 1)));
    EXPECT_EQ(1, source.noSinks) << "a delivery to an empty set runs no hook";
}

// A sink that removes itself while a frame is being delivered.
class SelfRemovingSink : public StreamSinkAbstract {
public:
    // The source is held by reference and has to outlive the sink.
    explicit SelfRemovingSink(StreamSourceAbstract& source)
        : m_source(source)
    {
    }
    // Filled in after construction, because no shared pointer to the object exists while its
    // constructor runs. Being weak, it does not keep the sink alive through itself.
    boost::weak_ptr<StreamSinkInterface> self;
    int frames = 0;
    void ProcessFrame(const AvFrame&) override
    {
        ++frames;
        // Calls back into the source from inside its DeliverFrame, so delivery must not walk the
        // live set or hold a non-recursive lock at this point.
        m_source.RemoveSink(self);
    }

private:
    StreamSourceAbstract& m_source;
};

TEST(StreamSourceTest, SinksMayChangeTheSetWhileAFrameIsDelivered)
{
    CountingSource source;
    auto sink = boost::make_shared<SelfRemovingSink>(source);
    sink->self = sink;
    source.AddSink(sink);
    source.DeliverFrame(FrameOf(Picture(5, 1, 1)));
    // Finds an empty set, since the sink left during the first delivery; frames therefore stays at
    // 1.
    source.DeliverFrame(FrameOf(Picture(5, 1, 1)));
    EXPECT_EQ(1, sink->frames);
    EXPECT_EQ(0, source.GetSinkCount());
}

// Each format is compared with the one before it. The code 0 frame is dropped, 640x480 is a
// change, its repeat is not, and 640x720 is one again: three frames processed, two changes.
TEST(StreamSinkTest, FormatChangesAreReportedBeforeTheFrame)
{
    RecordingSink sink;
    sink.OnFrame(FrameOf(MediaFormat(0)));
    EXPECT_TRUE(sink.processed.empty());
    sink.OnFrame(FrameOf(Picture(5, 640, 480)));
    sink.OnFrame(FrameOf(Picture(5, 640, 480)));
    sink.OnFrame(FrameOf(Picture(5, 640, 720)));
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((std::vector<int32_t>{5, 5, 5}), sink.processed);
    ASSERT_EQ(2u, sink.changes.size());
    EXPECT_EQ(MediaFormat(), sink.changes[0].first) << "the first change starts from all zero";
    EXPECT_EQ(Picture(5, 640, 480), sink.changes[0].second);
    EXPECT_EQ(Picture(5, 640, 720), sink.changes[1].second);
}

}  // namespace
