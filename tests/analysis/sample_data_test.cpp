/*
 * Checks how text becomes a column of numbers, whether it comes as one string, in pieces or from a
 * file. ReadSampleText and a SampleParser, driven by Feed calls and then one Finish, are held to
 * the same results. ReadSampleFile adds a size limit, progress calls and interruption. A result
 * carries an error code beside its data: the values, the refused lines, the skipped header and the
 * decimal mark used. SampleReadMessage and SampleReadSummary turn that result into Russian text,
 * whose exact wording is pinned here. The file tests work in a temporary directory that their
 * fixture creates and deletes.
 */
#include "analysis/sample_data.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Columns are counted from 1. The mark defaults to Point, so a test that names no mark does not
// depend on the guessing.
SampleReadOptions Options(uint32_t column, DecimalMark decimal = DecimalMark::Point) {
    SampleReadOptions options;
    options.column = column;
    options.decimal = decimal;
    return options;
}

// One text, the way to read it and the whole expected outcome. With nothing refused,
// firstRefusedLine is 0 and firstRefusedText is empty.
struct TextCase {
    const char* name;
    std::string text;
    SampleReadOptions options;
    std::vector<double> values;
    uint64_t refused;
    uint64_t firstRefusedLine;
    std::string firstRefusedText;
    std::string header; // empty: no header skipped
};

class SampleTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(SampleTextTest, ReadsTheColumn) {
    const TextCase& c = GetParam();
    const SampleReadResult r = ReadSampleText(c.text, c.options);
    ASSERT_EQ(r.error, SampleReadError::None);
    EXPECT_THAT(r.data.values, ElementsAreArray(c.values));
    EXPECT_EQ(r.data.refusedLines, c.refused);
    EXPECT_EQ(r.data.firstRefusedLine, c.firstRefusedLine);
    EXPECT_EQ(r.data.firstRefusedText, c.firstRefusedText);
    // The expected header text also serves as the flag: an empty one means that no line was
    // skipped as a header.
    EXPECT_EQ(r.data.headerSkipped, !c.header.empty());
    EXPECT_EQ(r.data.header, c.header);

    // Pieces of one byte read the same as the whole text: lines may end in any piece.
    SampleParser parser(c.options);
    // Single bytes also split a CR from its LF, the three bytes of the byte order mark and the two
    // bytes of a Cyrillic letter, so the parser has to keep its state from one Feed to the next.
    for (const char ch : c.text) {
        parser.Feed(std::string_view(&ch, 1));
    }
    const SampleReadResult pieces = parser.Finish();
    EXPECT_THAT(pieces.data.values, ElementsAreArray(c.values));
    EXPECT_EQ(pieces.data.refusedLines, c.refused);
    EXPECT_EQ(pieces.data.firstRefusedLine, c.firstRefusedLine);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SampleTextTest,
    ::testing::Values(
        TextCase{"OneNumberALine",
                 "1\n2.5\n-3\n+4e-1\n1E2",
                 Options(1),
                 {1, 2.5, -3, 0.4, 100},
                 0,
                 0,
                 "",
                 ""},
        TextCase{"CrLfAndBlankLines", "1\r\n\r\n  \r\n2\r\n", Options(1), {1, 2}, 0, 0, "", ""},
        TextCase{"ByteOrderMarkAndHeader",
                 "\xEF\xBB\xBFвремя\n0.5\n0.25\n",
                 Options(1),
                 {0.5, 0.25},
                 0,
                 0,
                 "",
                 "время"},
        TextCase{"CsvColumnWithHeader",
                 "n,t,s\n1,0.5,x\n2,0.75,y\n",
                 Options(2),
                 {0.5, 0.75},
                 0,
                 0,
                 "",
                 "n,t,s"},
        TextCase{"SemicolonsAndDecimalComma",
                 "№;время\n1;0,5\n2;1,25\n",
                 Options(2, DecimalMark::Comma),
                 {0.5, 1.25},
                 0,
                 0,
                 "",
                 "№;время"},
        TextCase{"TabsKeepEmptyFields", "1\t\t3\n4\t5\t6\n", Options(3), {3, 6}, 0, 0, "", ""},
        TextCase{"BlanksAroundSeparators", "1 , 2 ,3\n4,  5,6\n", Options(2), {2, 5}, 0, 0, "", ""},
        TextCase{"RunsOfBlanks", "  1   2  3\n4 5 6\n", Options(3), {3, 6}, 0, 0, "", ""},
        TextCase{"QuotedFields",
                 "\"a\";\"1,5\"\n\"b\";\"2\"\n",
                 Options(2, DecimalMark::Comma),
                 {1.5, 2},
                 0,
                 0,
                 "",
                 ""},
        // NaN and infinities, a number beyond the double range, text: refused lines.
        TextCase{"NotFiniteAreRefused",
                 "1\nnan\ninf\n-Infinity\n1e999\n2\nabc\n",
                 Options(1),
                 {1, 2},
                 5,
                 2,
                 "nan",
                 ""},
        TextCase{"CommaUnderThePointIsASeparator", "1,5\n2\n", Options(1), {1, 2}, 0, 0, "", ""},
        TextCase{"PointUnderTheCommaIsRefused",
                 "1,5\n2.5\n",
                 Options(1, DecimalMark::Comma),
                 {1.5},
                 1,
                 2,
                 "2.5",
                 ""},
        TextCase{"MissingColumnIsRefused", "1;2\n3\n4;5\n", Options(2), {2, 5}, 1, 2, "3", ""},
        TextCase{"MalformedNumbers",
                 "1\n1.2.3\n--1\n1e\n.5\n5.\n",
                 Options(1),
                 {1, 0.5, 5},
                 3,
                 2,
                 "1.2.3",
                 ""},
        TextCase{"AutomaticComma",
                 "t\n1,5\n2,25\n",
                 Options(1, DecimalMark::Auto),
                 {1.5, 2.25},
                 0,
                 0,
                 "",
                 "t"},
        TextCase{"AutomaticPoint",
                 "1,0.5\n2,0.75\n",
                 Options(2, DecimalMark::Auto),
                 {0.5, 0.75},
                 0,
                 0,
                 "",
                 ""},
        // Only the first non-blank line can be a header; a later text line is refused.
        TextCase{"OneHeaderOnly", "\nx\ny\n3\n", Options(1), {3}, 1, 3, "y", "x"}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// A shown line keeps 60 characters and then gets an ellipsis. The Cyrillic line has 1 + 59 + 1 + 1
// = 62 characters, so "ж" and the 59 "y" stay. As "ж" takes two bytes in UTF-8, those 60
// characters are 61 bytes, and a limit counted in bytes would give another text. The leading "1"
// line matters: without it the long line would be the first non-blank one and could be taken for a
// header.
TEST(SampleText, ShownLinesAreCutAtACharacter) {
    const std::string longLine(70, 'x');
    const std::string cyrillic = "ж" + std::string(59, 'y') + "ш" + "щ";
    const SampleReadResult r = ReadSampleText("1\n" + longLine + "\n" + cyrillic, Options(1));
    EXPECT_EQ(r.data.firstRefusedText, std::string(60, 'x') + "…");
    const SampleReadResult c = ReadSampleText("1\n" + cyrillic, Options(1));
    EXPECT_EQ(c.data.firstRefusedText, "ж" + std::string(59, 'y') + "…");
}

// Blanks separate columns under these options, so column 1 of the long line would be a readable 5.
// The refusal therefore comes from its length of 100002 bytes, and the "2" after it must still be
// read.
TEST(SampleText, AnOverlongLineIsRefusedWhateverThePieces) {
    const std::string line = "5" + std::string(100000, ' ') + "x";
    const std::string text = "1\n" + line + "\n2\n";
    const SampleReadResult whole = ReadSampleText(text, Options(1));
    EXPECT_THAT(whole.data.values, ElementsAre(1, 2));
    EXPECT_EQ(whole.data.refusedLines, 1u);
    EXPECT_EQ(whole.data.firstRefusedLine, 2u);
    SampleParser parser(Options(1));
    // Pieces of 1000 bytes spread the long line over about a hundred Feed calls, so its length has
    // to be tracked across them. At the end of the text substr returns whatever is left.
    for (size_t i = 0; i < text.size(); i += 1000) {
        parser.Feed(std::string_view(text).substr(i, 1000));
    }
    const SampleReadResult pieces = parser.Finish();
    EXPECT_THAT(pieces.data.values, ElementsAre(1, 2));
    EXPECT_EQ(pieces.data.firstRefusedLine, 2u);
}

// A lone text line counts as the header, so nothing is refused and the message quotes it as the
// single line with text. With two text lines the second is a refused line, and the message gives
// its number, 2.
TEST(SampleText, BadTextsChangeNothingAndSayWhy) {
    struct Case {
        std::string text;
        SampleReadError error;
        std::string message;
    };
    // The length 5 in the last case is needed because the literal holds a zero byte: a string
    // built without it would end after "2" and read as plain text.
    const std::vector<Case> cases = {
        {"", SampleReadError::Empty, "В буфере обмена нет текста."},
        {"\n  \n\r\n", SampleReadError::Empty, "В буфере обмена нет текста."},
        {"время\nнет\n", SampleReadError::NoValues,
         "В тексте из буфера обмена нет ни одного числа в выбранном столбце.\n"
         "Первая отвергнутая строка (2): «нет»."},
        {"время\n", SampleReadError::NoValues,
         "В тексте из буфера обмена нет ни одного числа в выбранном столбце.\n"
         "Единственная строка с текстом: «время»."},
        {std::string("1\n2\0\n", 5), SampleReadError::Binary,
         "В буфере обмена не текст: в нём есть нулевые байты."},
    };
    for (const Case& c : cases) {
        const SampleReadResult r = ReadSampleText(c.text, Options(1));
        EXPECT_EQ(r.error, c.error) << c.message;
        // An empty name selects the clipboard wording; the file tests pass a path and get the file
        // wording.
        EXPECT_EQ(SampleReadMessage(r, ""), c.message);
    }
}

// The limit is inclusive: three values pass with maxValues at 3, and the fourth turns the result
// into an error.
TEST(SampleText, StopsPastTheMostValues) {
    SampleReadOptions options = Options(1);
    options.maxValues = 3;
    EXPECT_EQ(ReadSampleText("1\n2\n3\n", options).error, SampleReadError::None);
    const SampleReadResult r = ReadSampleText("1\n2\n3\n4\n", options);
    EXPECT_EQ(r.error, SampleReadError::TooManyValues);
    EXPECT_EQ(SampleReadMessage(r, "t.txt"),
              "В файле \"t.txt\" больше 3 значений; столько не читается.");
}

// A comma between digits is not enough to make it the decimal mark. "1,5" gives Comma, and so does
// "1;0,5", where a semicolon already separates the fields, but "1,2,3" and "0.5,1.5" give Point.
// Point is also the answer for an empty text.
TEST(SampleText, GuessesTheDecimalMark) {
    struct Case {
        const char* text;
        DecimalMark mark;
    };
    const std::vector<Case> cases = {
        {"1.5\n2\n", DecimalMark::Point},
        {"1,5\n2,25\n", DecimalMark::Comma},
        {"время;длина\n1;0,5\n", DecimalMark::Comma},
        {"a\tb\n1,5\t2,5\n", DecimalMark::Comma},
        {"1,2,3\n4,5,6\n", DecimalMark::Point}, // integers of a CSV
        {"0.5,1.5\n", DecimalMark::Point},      // a CSV with points
        {"1, 2, 3\n", DecimalMark::Point},      // commas before blanks separate
        {"t,s\n1\n2\n", DecimalMark::Point},    // the header's comma is between letters
        {"", DecimalMark::Point},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GuessDecimalMark(c.text), c.mark) << c.text;
    }
}

TEST(SampleText, AnAutomaticMarkIsDecidedByTheStartOfTheText) {
    // A comma in the first lines, then a point far beyond the part looked at: the comma stays.
    std::string text;
    for (int i = 0; i < 20000; ++i) {
        text += "1,5\n";
    }
    text += "2.5\n";
    SampleParser parser(Options(1, DecimalMark::Auto));
    for (size_t i = 0; i < text.size(); i += 4096) {
        parser.Feed(std::string_view(text).substr(i, 4096));
    }
    const SampleReadResult r = parser.Finish();
    EXPECT_EQ(r.data.decimal, DecimalMark::Comma);
    EXPECT_EQ(r.data.values.size(), 20000u);
    EXPECT_EQ(r.data.refusedLines, 1u);
    EXPECT_EQ(r.data.firstRefusedLine, 20001u);
    // The result reports the mark really used: the guessed one for Auto, the requested one
    // otherwise.
    EXPECT_EQ(ReadSampleText("1.5\n", Options(1, DecimalMark::Auto)).data.decimal,
              DecimalMark::Point);
    EXPECT_EQ(ReadSampleText("1,5\n", Options(1, DecimalMark::Comma)).data.decimal,
              DecimalMark::Comma);
}

TEST(SampleText, SummaryTellsWhatWasReadAndRefused) {
    const SampleReadResult r = ReadSampleText("t\n1\nx\n2\nnan\n", Options(1));
    EXPECT_EQ(SampleReadSummary(r.data), "Прочитано значений: 2; отвергнуто строк: 2, первая — "
                                         "строка 3: «x».\nПропущена строка заголовка: «t».");
    std::string many;
    for (int i = 0; i < 1234; ++i) {
        many += "1\n";
    }
    EXPECT_EQ(SampleReadSummary(ReadSampleText(many, Options(1)).data),
              "Прочитано значений: 1 234; отвергнуто строк: 0.");
}

// Gives a test its own directory. The process id in the name keeps test processes running at the
// same time from deleting each other's files.
class SampleFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("smo_sample_data_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = (dir_ / name).string();
        // Binary mode writes the bytes unchanged. The stream is a temporary, so it is flushed and
        // closed at the end of this statement, before the caller opens the path.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    fs::path dir_;
};

TEST_F(SampleFileTest, ReadsAFileAndTellsItsProgress) {
    std::string text;
    for (int i = 0; i < 1500000; ++i) {
        text += std::to_string(i % 1000) + ".5\n"; // about 9 MB: several pieces
    }
    const std::string path = Write("times.txt", text);
    std::vector<double> shares;
    // The callback receives the share read so far, and returning true lets the reading go on. The
    // shares must not decrease and must end at exactly 1.0.
    const SampleReadResult r = ReadSampleFile(path, Options(1), [&shares](double share) {
        shares.push_back(share);
        return true;
    });
    ASSERT_EQ(r.error, SampleReadError::None);
    EXPECT_EQ(r.data.values.size(), 1500000u);
    // Values repeat every 1000 lines: index 1234 holds 1234 % 1000 = 234, written as 234.5.
    EXPECT_EQ(r.data.values[1234], 234.5);
    EXPECT_EQ(r.bytes, text.size());
    ASSERT_GE(shares.size(), 2u);
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
    EXPECT_EQ(shares.back(), 1.0);

    // Returning false stops the reading, and the values read up to then are not handed over.
    const SampleReadResult stopped = ReadSampleFile(path, Options(1), [](double) { return false; });
    EXPECT_EQ(stopped.error, SampleReadError::Interrupted);
    EXPECT_TRUE(stopped.data.values.empty());
}

TEST_F(SampleFileTest, BadFilesAreRefusedWithAMessage) {
    const std::string empty = Write("empty.txt", "");
    const std::string words = Write("words.csv", "время;длина\nодин;два\n");
    // The explicit length 7 keeps the zero bytes inside the string; without it the literal would
    // end after its fourth byte and the file would hold no zeros.
    const std::string binary = Write("model.qsf", std::string("QSF\x01\x00\x00\x10", 7) + "12\n");
    const std::string missing = (dir_ / "missing.txt").string();

    struct Case {
        std::string path;
        SampleReadError error;
        std::string message;
    };
    // The last case passes a directory: on Linux it can be opened for reading but a read from it
    // fails, hence ReadError and not CannotOpen.
    const std::vector<Case> cases = {
        {empty, SampleReadError::Empty, "Файл \"" + empty + "\" пуст."},
        {words, SampleReadError::NoValues,
         "В файле \"" + words +
             "\" нет ни одного числа в выбранном столбце.\nПервая отвергнутая строка (2): "
             "«один;два»."},
        {binary, SampleReadError::Binary,
         "Файл \"" + binary + "\" не текстовый: в нём есть нулевые байты (двоичные данные)."},
        {missing, SampleReadError::CannotOpen,
         "Невозможно открыть файл \"" + missing + "\" для чтения."},
        {dir_.string(), SampleReadError::ReadError,
         "Ошибка при чтении файла \"" + dir_.string() + "\"."},
    };
    for (const Case& c : cases) {
        const SampleReadResult r = ReadSampleFile(c.path, Options(1));
        EXPECT_EQ(r.error, c.error) << c.path;
        EXPECT_TRUE(r.data.values.empty()) << c.path;
        EXPECT_EQ(SampleReadMessage(r, c.path), c.message);
    }
}

TEST_F(SampleFileTest, AFileOverTheLimitIsRefusedUnread) {
    // Sparse: the file claims 3 GB and takes no room on the disk.
    const std::string path = Write("huge.txt", "1\n");
    // The cast comes before the shift because 3 << 30 does not fit in a 32-bit int. The result is
    // 3221225472 bytes, the 3 072 MB of the message.
    fs::resize_file(path, uint64_t(3) << 30);
    bool read = false;
    // The callback serves as a probe: it must not be called at all when the file is refused for
    // its size.
    const SampleReadResult r = ReadSampleFile(path, Options(1), [&read](double) {
        read = true;
        return true;
    });
    EXPECT_EQ(r.error, SampleReadError::TooLarge);
    EXPECT_FALSE(read);
    EXPECT_EQ(SampleReadMessage(r, path), "Файл \"" + path +
                                              "\" слишком велик: 3 072 МБ, а читаются данные не "
                                              "больше 1 024 МБ.");
    // A file of the limit itself is read: its zero bytes make it binary.
    fs::resize_file(path, kMaxSampleBytes);
    EXPECT_EQ(ReadSampleFile(path, Options(1)).error, SampleReadError::Binary);
    // One byte past the limit changes the error from Binary to TooLarge though the content is
    // still zeros, so the size is judged before the content.
    fs::resize_file(path, kMaxSampleBytes + 1);
    EXPECT_EQ(ReadSampleFile(path, Options(1)).error, SampleReadError::TooLarge);
}

} // namespace
