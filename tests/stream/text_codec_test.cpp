#include "stream/text_codec.h"

#include <gtest/gtest.h>

namespace {

struct CodecRow {
    const char* utf8;
    const char* cp1251;
};

// Cyrillic, the CP1251 extras and characters it lacks (which become one "?" each).
const CodecRow kRows[] = {
    {"", ""},
    {"Сток отказов", "\xD1\xF2\xEE\xEA \xEE\xF2\xEA\xE0\xE7\xEE\xE2"},
    {"Ёё№€", "\xA8\xB8\xB9\x88"},
    {"λ=2", "?=2"},
    {"a日b", "a?b"},
    {"😀x", "?x"},
};

TEST(TextCodecTest, ConvertsBothWaysAndReplacesMissingCharacters) {
    for (const auto& row : kRows) {
        EXPECT_EQ(Utf8ToCp1251(row.utf8), row.cp1251) << row.utf8;
    }
    for (const auto& row : kRows) {
        if (IsCp1251Representable(row.utf8)) {
            EXPECT_EQ(Cp1251ToUtf8(row.cp1251), row.utf8);
        }
    }
    EXPECT_TRUE(IsCp1251Representable("Накопитель 1"));
    EXPECT_FALSE(IsCp1251Representable("λ"));
}

TEST(TextCodecTest, BrokenUtf8CostsOneQuestionMarkPerBadSequence) {
    EXPECT_EQ(Utf8ToCp1251("a\xFF"
                           "b"),
              "a?b");
    EXPECT_EQ(Utf8ToCp1251("a\xD0"), "a?"); // cut at the end
    EXPECT_EQ(Utf8ToCp1251("\xD0"
                           "b"),
              "?b"); // lead without continuation
    EXPECT_EQ(Utf8ToCp1251("\xE2\x82"
                           "c"),
              "?c"); // three-byte sequence cut short
    EXPECT_FALSE(IsCp1251Representable("a\xFF"));
}

TEST(TextCodecTest, EveryCp1251ByteDecodesToSomething) {
    // Every byte value survives a decode and encode, except the one CP1251 leaves undefined.
    for (int b = 1; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        const std::string utf8 = Cp1251ToUtf8(one);
        ASSERT_FALSE(utf8.empty()) << b;
        if (utf8 != "?") {
            EXPECT_EQ(Utf8ToCp1251(utf8), one) << b;
        }
    }
}

} // namespace
