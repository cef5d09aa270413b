// Measured values read from a text: one number a line, or one column of a CSV file, as the user
// logged inter-arrival or service times. The laws are fitted to them (law_fit.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Auto: the mark GuessDecimalMark finds in the first 64 KB of the text.
enum class DecimalMark : uint8_t { Point, Comma, Auto };

// The largest text read, and the most values kept (8 bytes each, 800 MB at most).
inline constexpr uint64_t kMaxSampleBytes = uint64_t(1) << 30;
inline constexpr uint64_t kMaxSampleValues = 100'000'000;

struct SampleReadOptions {
    uint32_t column = 1; // the field of each line that holds the value, from 1
    // The mark of the fraction. With the point, commas separate fields as well as semicolons,
    // tabs and blanks; with the comma they do not.
    DecimalMark decimal = DecimalMark::Auto;
    uint64_t maxValues = kMaxSampleValues;
};
// A refused line is shown cut to this many characters.
inline constexpr size_t kShownLineLength = 60;

enum class SampleReadError : uint8_t {
    None,
    CannotOpen,
    ReadError,
    TooLarge,      // over kMaxSampleBytes
    Binary,        // a zero byte: not a text
    Empty,         // nothing but blank lines
    NoValues,      // lines, but none with a number in the column
    TooManyValues, // over the options' maxValues
    Interrupted,   // the progress callback asked to stop
};

struct SampleData {
    std::vector<double> values;               // in the order of the lines
    uint64_t lines = 0;                       // lines seen, blank ones among them
    uint64_t refusedLines = 0;                // lines without a finite number in the column
    uint64_t firstRefusedLine = 0;            // its number, from 1; 0 when none was refused
    std::string firstRefusedText;             // cut to kShownLineLength characters
    bool headerSkipped = false;               // the first line was a header: no number, not refused
    std::string header;                       // cut as firstRefusedText
    DecimalMark decimal = DecimalMark::Point; // the mark the numbers were read with
};

struct SampleReadResult {
    SampleReadError error = SampleReadError::None;
    uint64_t bytes = 0; // the size of the text (of the file, when it is known beforehand)
    SampleData data;
};

// Takes a text in pieces of any size. A line is split into fields at semicolons, tabs, commas
// (with the decimal point only) and runs of blanks; a field may stand in double quotes. The
// number is an optional sign, digits with at most one decimal mark, an optional exponent
// ("1.5e-3"); NaN, infinities and numbers beyond the double range are refused lines. The first
// non-blank line is skipped as a header when its field is no number; blank lines are ignored.
class SampleParser {
public:
    explicit SampleParser(const SampleReadOptions& options);

    // False once the text proved binary or held too many values; the rest is not looked at.
    bool Feed(std::string_view piece);
    // Takes the last line (one without a line end) and tells the outcome.
    SampleReadResult Finish();
    // Room for about this many values, to spare the vector's growth on a large file.
    void Reserve(uint64_t values);
    uint64_t BytesSeen() const { return bytes_ + pending_.size(); }
    size_t ValuesRead() const { return data_.values.size(); }

private:
    bool FeedLines(std::string_view piece);
    void Line(std::string_view line);
    void Refuse(std::string_view line);

    SampleReadOptions options_;
    SampleData data_;
    SampleReadError error_ = SampleReadError::None;
    uint64_t bytes_ = 0;
    bool started_ = false;  // a non-blank line was seen
    std::string pending_;   // the start of the text while the decimal mark is not decided
    std::string carry_;     // the start of a line that the piece did not end
    bool carryCut_ = false; // that line grew past the longest kept, so it is refused
};

// Called with the share of the text read so far (0..1); returning false stops the reading.
using SampleProgress = std::function<bool(double)>;

// Reads a file ("-": standard input). A file over kMaxSampleBytes is refused before reading.
SampleReadResult ReadSampleFile(const std::string& path, const SampleReadOptions& options,
                                const SampleProgress& progress = {});
// Reads a text held in memory, e.g. pasted from the clipboard.
SampleReadResult ReadSampleText(std::string_view text, const SampleReadOptions& options);

// The decimal mark the start of a text most likely uses: the point when a line of it has one;
// otherwise the comma when a line has a comma between digits and every line with a digit has at
// most one comma outside semicolon- or tab-separated fields; the point otherwise.
DecimalMark GuessDecimalMark(std::string_view start);

// The Russian message of a failed reading; source is the file's path, empty for the clipboard.
std::string SampleReadMessage(const SampleReadResult& result, const std::string& source);
// "Прочитано значений: 1000; отвергнуто строк: 2, первая — строка 17: «abc»." and, when a header
// was skipped, a second line that shows it.
std::string SampleReadSummary(const SampleData& data);
