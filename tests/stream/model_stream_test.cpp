#include "stream/model_stream.h"

#include <gtest/gtest.h>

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
    const std::vector<uint8_t> expected = {
        'N', 'A',  'M',  'E', 4, 3, 2, 1,    0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0x80, 0x3F, //
        3,   0,    0,    0,   0, 0, 0, 0x40, 0,    0,    0,    0x3F,                   //
        2,   0xC0, 0xE1, 1,   0, 0, 0, 'x'};
    EXPECT_EQ(bytes, expected);
}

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
    EXPECT_FALSE(ModelReader(fewBytes, sizeof fewBytes).Uint32Array(counts, 2));
    EXPECT_FALSE(ModelReader(fewBytes, sizeof fewBytes).FloatArray(floats, 0x40000000u));
    EXPECT_FALSE(ModelReader(fewBytes, sizeof fewBytes).LawArray(laws, 1));
    EXPECT_FALSE(ModelReader(fewBytes, sizeof fewBytes).ByteArray(flags, 8));
    EXPECT_TRUE(ModelReader(fewBytes, sizeof fewBytes).ByteArray(flags, 7));
    EXPECT_EQ(flags.size(), 7u);
}

TEST(ModelStreamTest, LawPaddingIsIgnoredOnReading) {
    const uint8_t block[] = {2, 9, 9, 9, 0, 0, 0x80, 0x3F, 0, 0, 0, 0};
    ModelReader in(block, sizeof block);
    DLaw law;
    ASSERT_TRUE(in.Law(law));
    EXPECT_EQ(law.kind, lkExponential);
    EXPECT_EQ(law.p1, 1.0f);
    EXPECT_EQ(law.p2, 0.0f);
}

} // namespace
