/*
 * Checks the byte format of the model stream and how its reader treats damaged data. The writer
 * appends tagged little-endian items to a vector; the reader walks a byte block and, once a read
 * has failed, keeps failing. To show that a false length never leads to a huge allocation, the
 * global allocation functions are replaced by versions that can record and refuse sizes. The flag
 * and the recorded size are shared between those functions and the one test that switches them on.
 */
#include "stream/model_stream.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

namespace {

// While watching, the size of the largest block asked for; a block above kRefusedSize is refused,
// so that a reader without its bound fails at once instead of filling gigabytes.
std::atomic<bool> watching{false};
std::atomic<size_t> largest{0};
constexpr size_t kRefusedSize = 1 << 20;

} // namespace

// AddressSanitizer owns operator new itself; the sizes are watched in the other builds only.
#if defined(__SANITIZE_ADDRESS__)
#define SMO_WATCH_ALLOCATIONS 0
#else
// The test reads this as an ordinary condition and skips itself when it is 0.
#define SMO_WATCH_ALLOCATIONS 1

namespace {
// Out of line, so that the compiler does not pair a new expression with free directly.
[[gnu::noinline]] void ReleaseBlock(void* p) noexcept {
    std::free(p);
}
} // namespace

// Replaces the allocator of the whole test program, so allocations made inside the reader pass
// through here too. While not watching it is plain malloc.
void* operator new(std::size_t size) {
    if (watching.load(std::memory_order_relaxed)) {
        largest = std::max(largest.load(), size);
        if (size > kRefusedSize)
            throw std::bad_alloc();
    }
    // malloc(0) may return null, which would look like exhausted memory, so an empty request asks
    // for one byte.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void* p) noexcept {
    ReleaseBlock(p);
}
void operator delete[](void* p) noexcept {
    ReleaseBlock(p);
}
// The size is not needed, but this form has to be replaced with the others: each block comes from
// malloc and must go back through free.
void operator delete(void* p, std::size_t) noexcept {
    ReleaseBlock(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    ReleaseBlock(p);
}
#endif

namespace {

TEST(ModelStreamTest, WritesLittleEndianItems) {
    std::vector<uint8_t> bytes;
    ModelWriter out(bytes);
    out.Tag("NAME");
    out.Uint32(0x01020304u);
    out.Int32(-2);
    out.Float(1.0f);
    out.Law(DLaw{lkNormal, 2.0f, 0.5f});
    out.ShortText("Аб");
    out.LongText("x");
    // A law takes 12 bytes: the kind, three zero bytes of padding and two floats. A short text has
    // a one-byte length and one byte per Cyrillic letter, a long text a four-byte length.
    const std::vector<uint8_t> expected = {
        'N', 'A',  'M',  'E', 4, 3, 2, 1,    0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0x80, 0x3F, //
        3,   0,    0,    0,   0, 0, 0, 0x40, 0,    0,    0,    0x3F,                   //
        2,   0xC0, 0xE1, 1,   0, 0, 0, 'x'};
    EXPECT_EQ(bytes, expected);
}

// The length must fit in one byte, so longer texts are cut: 300 characters still give 1 + 255
// bytes.
TEST(ModelStreamTest, ShortTextKeepsAtMost255Bytes) {
    for (size_t length : {255u, 256u, 300u}) {
        std::vector<uint8_t> bytes;
        ModelWriter(bytes).ShortText(std::string(length, 'a'));
        ASSERT_EQ(bytes.size(), 256u);
        EXPECT_EQ(bytes[0], 255);
        std::string back;
        ModelReader in(bytes.data(), bytes.size());
        ASSERT_TRUE(in.ShortText(back));
        EXPECT_EQ(back, std::string(255, 'a'));
    }
}

// Asking for an optional tag reads the next four bytes and, if they differ, holds them for the
// next tag request. Until a request matches the held tag, reading data is an error.
TEST(ModelStreamTest, OptionalTagLooksAheadOnce) {
    std::vector<uint8_t> bytes;
    ModelWriter out(bytes);
    out.Tag("PRIO");
    out.Byte(7);
    out.Tag("QDFL");
    out.Byte(1);
    ModelReader in(bytes.data(), bytes.size());
    uint8_t value = 0;
    EXPECT_FALSE(in.Optional("RTTF")); // absent: PRIO stays pending
    EXPECT_TRUE(in.Optional("PRIO"));
    ASSERT_TRUE(in.Byte(value));
    EXPECT_EQ(value, 7);
    EXPECT_FALSE(in.Optional("APRF"));
    EXPECT_FALSE(in.Byte(value)) << "data right after an absent optional tag is damage";
    EXPECT_FALSE(in.Expect("QDFL")) << "a failed stream stays failed";
}

TEST(ModelStreamTest, MismatchedTagAndShortReadsFail) {
    // Three bytes follow the tag, one too few for a 32-bit number. The last case has only three
    // bytes in all: an incomplete tag is damage, not an absent option.
    const uint8_t bytes[] = {'E', 'N', 'D', 'F', 1, 2, 3};
    {
        ModelReader in(bytes, sizeof bytes);
        EXPECT_FALSE(in.Expect("CNTS"));
        EXPECT_FALSE(in.Ok());
    }
    {
        ModelReader in(bytes, sizeof bytes);
        ASSERT_TRUE(in.Expect("ENDF"));
        uint32_t v = 0;
        EXPECT_FALSE(in.Uint32(v));
    }
    {
        ModelReader in(bytes, 3);
        EXPECT_FALSE(in.Optional("ENDF"));
        EXPECT_FALSE(in.Ok());
    }
}

TEST(ModelStreamTest, LengthsBeyondTheDataAreRefusedWithoutAllocating) {
    const uint8_t hugeText[] = {0xFF, 0xFF, 0xFF, 0xFF, 'a'};
    ModelReader in(hugeText, sizeof hugeText);
    std::string text;
    EXPECT_FALSE(in.LongText(text));

    const uint8_t fewBytes[] = {1, 2, 3, 4, 5, 6, 7};
    std::vector<uint32_t> counts;
    std::vector<float> floats;
    std::vector<DLaw> laws;
    std::vector<uint8_t> flags;
    // Two counts need 8 bytes and only 7 are there. The next call asks for 0x40000000 floats,
    // whose size is exactly 2^32 bytes and would wrap to 0 in 32-bit arithmetic, so the check must
    // not rely on such a product.
    EXPECT_FALSE(ModelReader(fewBytes, sizeof fewBytes).Uint32Array(counts, 2));
    EXPECT_FALSE(ModelReader(fewBytes, sizeof fewBytes).FloatArray(floats, 0x40000000u));
    EXPECT_FALSE(ModelReader(fewBytes, sizeof fewBytes).LawArray(laws, 1));
    EXPECT_FALSE(ModelReader(fewBytes, sizeof fewBytes).ByteArray(flags, 8));
    EXPECT_TRUE(ModelReader(fewBytes, sizeof fewBytes).ByteArray(flags, 7));
    EXPECT_EQ(flags.size(), 7u);
}

TEST(ModelStreamTest, ALengthBeyondTheDataAllocatesNothingForIt) {
    if (!SMO_WATCH_ALLOCATIONS)
        GTEST_SKIP() << "allocations are not watched under AddressSanitizer";
    // Eight bytes of data announcing far more than they hold: a reader that allocated what a
    // length claims before checking it against the data would ask for gigabytes.
    const uint8_t data[] = {0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c', 'd'};
    // The lambdas capture nothing, so they convert to plain function pointers and add no
    // allocation of their own.
    struct Read {
        const char* what;
        bool (*read)(ModelReader&);
    };
    const Read reads[] = {
        {"long text",
         [](ModelReader& in) {
             std::string s;
             return in.LongText(s);
         }},
        {"bytes",
         [](ModelReader& in) {
             std::vector<uint8_t> v;
             return in.ByteArray(v, 0xFFFFFFFFu);
         }},
        {"counts",
         [](ModelReader& in) {
             std::vector<uint32_t> v;
             // Times four bytes this is 0xFFFFFFFC, just below 2^32, so the size does not wrap and
             // only a comparison with the remaining data can refuse it. The law count times 12
             // gives the same size.
             return in.Uint32Array(v, 0x3FFFFFFFu);
         }},
        {"floats",
         [](ModelReader& in) {
             std::vector<float> v;
             return in.FloatArray(v, 0x3FFFFFFFu);
         }},
        {"laws",
         [](ModelReader& in) {
             std::vector<DLaw> v;
             return in.LawArray(v, 0x15555555u);
         }},
    };
    for (const Read& r : reads) {
        SCOPED_TRACE(r.what);
        ModelReader in(data, sizeof data);
        // Cleared just before watching begins, so blocks allocated by the test framework do not
        // count.
        largest = 0;
        watching = true;
        bool ok = true;
        // A refused block throws; catching it here turns it into a test failure and lets watching
        // be switched off again.
        try {
            ok = r.read(in);
        } catch (const std::bad_alloc&) {
            ADD_FAILURE() << "asked for more than " << kRefusedSize << " bytes";
        }
        // Switched off before the checks, which may allocate for their messages.
        watching = false;
        EXPECT_FALSE(ok);
        EXPECT_FALSE(in.Ok());
        EXPECT_LE(largest.load(), 64u);
    }
}

TEST(ModelStreamTest, LawPaddingIsIgnoredOnReading) {
    // The three bytes after the kind are nonzero on purpose: the kind must be read as one byte,
    // not as a 32-bit number.
    const uint8_t block[] = {2, 9, 9, 9, 0, 0, 0x80, 0x3F, 0, 0, 0, 0};
    ModelReader in(block, sizeof block);
    DLaw law;
    ASSERT_TRUE(in.Law(law));
    EXPECT_EQ(law.kind, lkExponential);
    EXPECT_EQ(law.p1, 1.0f);
    EXPECT_EQ(law.p2, 0.0f);
}

} // namespace
