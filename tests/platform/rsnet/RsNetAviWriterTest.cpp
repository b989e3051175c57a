// The download's AVI writer gathers pictures into large writes: whatever the
// pictures' sizes against its buffer, every picture lies whole at the offset
// the index gives, behind its chunk header and padded to an even length.

#include "RsNetAviWriter.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Copies four bytes instead of casting, as the offset may be unaligned. It reads in host order,
// which matches the file's little-endian fields on a little-endian host. There is no bounds check:
// callers check the length first.
uint32_t Word(const std::vector<uint8_t>& b, size_t at)
{
    uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// A file that cannot be opened gives an empty vector, which the length check in the test then
// reports.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A picture's bytes that differ from every other picture's at every place.
std::vector<uint8_t> Picture(size_t size, int seed)
{
    std::vector<uint8_t> p(size);
    for (size_t i = 0; i < size; ++i) {
        // i * 7 alone repeats after 256 bytes; i >> 9 breaks that. With seed 1, byte 2 is 14 + 13
        // = 27 and byte 514 is 28.
        p[i] = static_cast<uint8_t>(i * 7 + size_t(seed) * 13 + (i >> 9));
    }
    if (size >= 2) {
        p[0] = 0xFF;
        p[1] = 0xD8;
    }
    return p;
}

TEST(RsNetAviWriterTest, EveryPictureLiesWholeWhereTheIndexSaysHoweverTheWritesAreCut)
{
    struct Case {
        const char* name;
        std::vector<size_t> sizes;
    };
    // The last size, plus its 8-byte chunk header, makes exactly 1 MiB.
    const Case cases[] = {
        {"a few short pictures, odd and even", {1, 2, 30001, 30000}},
        {"many pictures past several buffers' worth", std::vector<size_t>(120, 29999)},
        {"one picture longer than the buffer between short ones", {1001, (3u << 19) + 1, 17, (1u << 20) - 8}},
    };
    const std::string path = "/tmp/quorel-rsnet-avi-writer-" + std::to_string(::getpid()) + ".avi";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<uint8_t>> pictures;
        RsNetAviWriter writer;
        ASSERT_TRUE(writer.Open(path));
        for (size_t n = 0; n < c.sizes.size(); ++n) {
            pictures.push_back(Picture(c.sizes[n], int(n)));
            ASSERT_TRUE(writer.AddPicture(pictures.back().data(), uint32_t(pictures.back().size()), 640, 480, 1));
        }
        ASSERT_TRUE(writer.Close());
        const std::vector<uint8_t> avi = ReadFile(path);
        // Removed before the checks, so a failing one leaves no file behind.
        std::remove(path.c_str());

        ASSERT_GT(avi.size(), 224u);
        EXPECT_EQ(std::string(avi.begin(), avi.begin() + 4), "RIFF");
        // The RIFF size leaves out its own tag and size field, 8 bytes.
        EXPECT_EQ(Word(avi, 4), avi.size() - 8);
        EXPECT_EQ(Word(avi, 48), uint32_t(pictures.size()));
        // The list size at 216 counts from 220, where "movi" stands, so the sum is the index's
        // start.
        const size_t idx = 220 + Word(avi, 216);
        ASSERT_EQ(idx + 8 + 16 * pictures.size(), avi.size());
        ASSERT_EQ(std::string(avi.begin() + idx, avi.begin() + idx + 4), "idx1");
        size_t expectedChunk = 224;  // the pictures follow one another from the "movi" list's start
        for (size_t n = 0; n < pictures.size(); ++n) {
            SCOPED_TRACE(n);
            const size_t entry = idx + 8 + 16 * n;
            // Index offsets also count from 220: the first picture's is 4, giving 224.
            const size_t chunk = 220 + Word(avi, entry + 8);
            const uint32_t size = Word(avi, entry + 12);
            // With sizes 1 and 2 the chunks start at 224 and 224 + 8 + 1 + 1 = 234.
            ASSERT_EQ(chunk, expectedChunk);
            ASSERT_EQ(size, pictures[n].size());
            ASSERT_LE(chunk + 8 + size + (size & 1), idx);
            EXPECT_EQ(std::string(avi.begin() + chunk, avi.begin() + chunk + 4), "00dc");
            EXPECT_EQ(Word(avi, chunk + 4), size);
            EXPECT_TRUE(std::equal(pictures[n].begin(), pictures[n].end(), avi.begin() + chunk + 8));
            if (size & 1) {
                EXPECT_EQ(avi[chunk + 8 + size], 0);
            }
            expectedChunk = chunk + 8 + size + (size & 1);
        }
        // No gap may lie between the last picture and the index.
        EXPECT_EQ(expectedChunk, idx);
    }
}

}  // namespace
