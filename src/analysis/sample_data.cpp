/*
 * Reads one column of numbers from a file, standard input or a string, and words the outcome for
 * the user. ReadSampleFile and ReadSampleText pass the text to a SampleParser: Feed settles the
 * decimal mark and cuts the text into lines, Line takes the number out with Field and ParseNumber,
 * and Finish deals with what is still held back and gives the result. Finish must therefore come
 * after the last piece. A line without a number is only counted as refused, while an error stays
 * in the parser and stops the reading.
 */
#include "analysis/sample_data.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>

#include <sys/stat.h>

namespace {

// A line longer than this is refused without being kept whole.
constexpr size_t kLongestLine = 64 * 1024;
// Far larger than kGuessBytes, so a full first piece is enough to settle an automatic decimal
// mark.
constexpr size_t kPieceBytes = 4 * 1024 * 1024;
// The start of a text that decides an automatic decimal mark.
constexpr size_t kGuessBytes = 64 * 1024;

// The tab is left out because Field treats it as a separator; Trimmed adds it by itself. The
// carriage return is included, so lines ending in "\r\n" need no special care.
bool IsBlank(char c) {
    return c == ' ' || c == '\r' || c == '\f' || c == '\v';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (IsBlank(s.front()) || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (IsBlank(s.back()) || s.back() == '\t')) {
        s.remove_suffix(1);
    }
    return s;
}

// The field'th field of the line (from 1); false when the line has fewer.
bool Field(std::string_view line, uint32_t field, bool commaSeparates, std::string_view& out) {
    // These separators count one by one, so two in a row enclose an empty field, while a run of
    // blanks separates only once and blanks around a separator belong to it. "1; 2 3" has the
    // fields 1, 2 and 3; ";;5" has two empty fields before the 5.
    auto hard = [commaSeparates](char c) {
        return c == ';' || c == '\t' || (commaSeparates && c == ',');
    };
    size_t i = 0;
    const size_t n = line.size();
    while (i < n && IsBlank(line[i])) {
        ++i;
    }
    for (uint32_t k = 1;; ++k) {
        size_t start = i;
        size_t end = i;
        if (i < n && line[i] == '"') {
            // A quoted field ends at the next quote; separators inside it belong to it.
            const size_t close = line.find('"', i + 1);
            start = i + 1;
            // Without a closing quote the field takes the rest of the line.
            end = close == std::string_view::npos ? n : close;
            i = close == std::string_view::npos ? n : close + 1;
        } else {
            while (i < n && !hard(line[i]) && !IsBlank(line[i])) {
                ++i;
            }
            end = i;
        }
        // Tested before the end of the line is, so a separator at the very end still gives one
        // last empty field.
        if (k == field) {
            out = line.substr(start, end - start);
            return true;
        }
        while (i < n && IsBlank(line[i])) {
            ++i;
        }
        if (i >= n) {
            return false;
        }
        if (hard(line[i])) {
            ++i;
            while (i < n && IsBlank(line[i])) {
                ++i;
            }
        }
    }
}

// A finite number of the grammar the parser states; the mark is the chosen decimal mark.
bool ParseNumber(std::string_view s, char mark, double& value) {
    // Checks the number character by character and copies it into plain in the form
    // std::from_chars reads: a point as the mark and no leading plus. With a comma as the mark,
    // "+1,50e3" becomes "1.50e3" and gives 1500. The value is written only on success.
    s = Trimmed(s);
    std::array<char, 128> plain{};
    // Each character copied below uses up one character of the text, so this limit on the length
    // also keeps plain from overflowing.
    if (s.empty() || s.size() >= plain.size()) {
        return false;
    }
    size_t out = 0;
    size_t i = 0;
    if (s[i] == '-' || s[i] == '+') {
        if (s[i] == '-') {
            plain[out++] = '-';
        }
        ++i;
    }
    size_t digits = 0;
    while (i < s.size() && IsDigit(s[i])) {
        plain[out++] = s[i++];
        ++digits;
    }
    if (i < s.size() && s[i] == mark) {
        plain[out++] = '.';
        ++i;
        while (i < s.size() && IsDigit(s[i])) {
            plain[out++] = s[i++];
            ++digits;
        }
    }
    // Digits may stand on either side of the mark alone, as in ".5" or "5.", but a sign or a mark
    // without a digit is no number.
    if (digits == 0) {
        return false;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        plain[out++] = 'e';
        ++i;
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
            plain[out++] = s[i++];
        }
        size_t exponent = 0;
        while (i < s.size() && IsDigit(s[i])) {
            plain[out++] = s[i++];
            ++exponent;
        }
        if (exponent == 0) {
            return false;
        }
    }
    // Something is left over, such as a unit or the other decimal mark: "1.5" stops at the point
    // when the mark is a comma.
    if (i != s.size()) {
        return false;
    }
    double parsed = 0.0;
    const auto [end, status] = std::from_chars(plain.data(), plain.data() + out, parsed);
    // A number too large for a double, such as 1e999, has the right form but is refused here.
    if (status != std::errc() || end != plain.data() + out || !std::isfinite(parsed)) {
        return false;
    }
    value = parsed;
    return true;
}

// At most kShownLineLength characters of a UTF-8 text, cut at a character's start.
std::string Shown(std::string_view line) {
    line = Trimmed(line);
    size_t characters = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so they are neither counted nor
        // taken as a place to cut. The cut comes only when one character more than the limit
        // begins; a text of exactly that length stays whole.
        if ((static_cast<unsigned char>(line[i]) & 0xC0) == 0x80) {
            continue;
        }
        if (characters == kShownLineLength) {
            return std::string(line.substr(0, i)) + "…";
        }
        ++characters;
    }
    return std::string(line);
}

std::string Count(uint64_t n) {
    // Thousands apart by a space, as the program writes large counts in its texts.
    std::string digits = std::to_string(n);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A space goes where the digits left are a multiple of three: 1234567 becomes "1 234 567".
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            out += ' ';
        }
        out += digits[i];
    }
    return out;
}

// Standard input was not opened here and stays open for the rest of the program.
struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f != stdin) {
            std::fclose(f);
        }
    }
};

} // namespace

// The options are kept as a copy because an automatic decimal mark is replaced in them once it has
// been guessed; data_.decimal tells the caller which mark was used.
SampleParser::SampleParser(const SampleReadOptions& options) : options_(options) {
    data_.decimal = options.decimal;
}

void SampleParser::Reserve(uint64_t values) {
    // An estimate above the number of values the parser accepts would only waste memory.
    data_.values.reserve(size_t(std::min(values, options_.maxValues)));
}

// Takes the next piece of the text, cut anywhere, even within a line. False means that further
// pieces are useless; the reason is kept for Finish.
bool SampleParser::Feed(std::string_view piece) {
    if (error_ != SampleReadError::None) {
        return false;
    }
    if (piece.find('\0') != std::string_view::npos) {
        error_ = SampleReadError::Binary;
        return false;
    }
    // The mark counts only at the very start. While text is held back for the guess, bytes_ can
    // still be 0, so pending_ must be empty too.
    if (bytes_ == 0 && pending_.empty() && piece.substr(0, 3) == "\xEF\xBB\xBF") {
        piece.remove_prefix(3); // the byte-order mark some editors put before UTF-8
        bytes_ += 3;
    }
    if (options_.decimal == DecimalMark::Auto) {
        // Nothing is split into lines yet, because the decimal mark also decides whether a comma
        // separates fields.
        pending_.append(piece);
        if (pending_.size() < kGuessBytes) {
            return true;
        }
        // The mark is settled once for the whole text; from now on pieces go straight to
        // FeedLines.
        options_.decimal = data_.decimal = GuessDecimalMark(pending_);
        const std::string start = std::move(pending_);
        // A moved-from string has an unspecified value, so it is cleared explicitly.
        pending_.clear();
        return FeedLines(start);
    }
    return FeedLines(piece);
}

// Lines that lie whole within the piece are passed on without a copy. Only a line that crosses
// into the next piece is gathered in carry_, which never grows beyond kLongestLine; carryCut_
// remembers that more of it was dropped.
bool SampleParser::FeedLines(std::string_view piece) {
    bytes_ += piece.size();
    while (!piece.empty()) {
        const size_t end = piece.find('\n');
        if (end == std::string_view::npos) {
            if (carry_.size() + piece.size() > kLongestLine) {
                carryCut_ = true;
                carry_.append(
                    piece.substr(0, kLongestLine - std::min(kLongestLine, carry_.size())));
            } else {
                carry_.append(piece);
            }
            return true;
        }
        if (carry_.empty() && !carryCut_) {
            Line(piece.substr(0, end));
        } else {
            if (!carryCut_ && carry_.size() + end <= kLongestLine) {
                carry_.append(piece.substr(0, end));
            } else if (!carryCut_) {
                carryCut_ = true;
                carry_.append(
                    piece.substr(0, kLongestLine - std::min(kLongestLine, carry_.size())));
            }
            // A cut line does not go through Line, so it is counted here, and started_ is set so
            // that no later line passes for the header.
            if (carryCut_) {
                ++data_.lines;
                started_ = true;
                Refuse(carry_);
            } else {
                Line(carry_);
            }
            carry_.clear();
            carryCut_ = false;
        }
        piece.remove_prefix(end + 1);
        if (error_ != SampleReadError::None) {
            return false;
        }
    }
    return true;
}

// Takes one line without its newline. Blank lines count for the line numbers but are not refused.
// The first line with text may be a header; after it a line without a number is refused.
void SampleParser::Line(std::string_view line) {
    ++data_.lines;
    if (Trimmed(line).empty()) {
        return;
    }
    // FeedLines checks the length only of lines gathered in carry_; a line taken directly from a
    // piece is checked here.
    if (line.size() > kLongestLine) {
        started_ = true;
        Refuse(line);
        return;
    }
    std::string_view field;
    double value = 0.0;
    const char mark = options_.decimal == DecimalMark::Comma ? ',' : '.';
    // A comma separates fields only when the decimal mark is a point. The first column of "1,5;2"
    // is 1.5 with a comma as the mark and 1 with a point.
    const bool number =
        Field(line, options_.column, options_.decimal == DecimalMark::Point, field) &&
        ParseNumber(field, mark, value);
    if (!started_) {
        started_ = true;
        if (!number) {
            data_.headerSkipped = true;
            data_.header = Shown(line);
            return;
        }
    }
    if (!number) {
        Refuse(line);
        return;
    }
    // Checked before the value is added, so a text with exactly maxValues numbers is read in full
    // and only the next one is an error.
    if (data_.values.size() >= options_.maxValues) {
        error_ = SampleReadError::TooManyValues;
        return;
    }
    data_.values.push_back(value);
}

// Keeps the number and text of the first refused line and merely counts the others. The line must
// already be counted in data_.lines.
void SampleParser::Refuse(std::string_view line) {
    if (data_.refusedLines++ == 0) {
        data_.firstRefusedLine = data_.lines;
        data_.firstRefusedText = Shown(line);
    }
}

// Ends the text and gives the result. The values are moved out, while bytes_, error_ and started_
// keep their state, so another text needs a new parser.
SampleReadResult SampleParser::Finish() {
    // The text was shorter than kGuessBytes, so the guess is made from all of it and its lines are
    // read only now.
    if (options_.decimal == DecimalMark::Auto) {
        options_.decimal = data_.decimal = GuessDecimalMark(pending_);
        const std::string start = std::move(pending_);
        pending_.clear();
        FeedLines(start);
    }
    // The last line had no newline and is still in carry_.
    if (error_ == SampleReadError::None && (!carry_.empty() || carryCut_)) {
        if (carryCut_) {
            ++data_.lines;
            started_ = true;
            Refuse(carry_);
        } else {
            Line(carry_);
        }
    }
    carry_.clear();
    carryCut_ = false;
    SampleReadResult result;
    result.bytes = bytes_;
    result.error = error_;
    if (result.error == SampleReadError::None && data_.values.empty()) {
        // A text with nothing but blank lines is empty; one with text but no number in the column
        // is told apart, as the user can mend that by choosing another column.
        result.error = started_ ? SampleReadError::NoValues : SampleReadError::Empty;
    }
    result.data = std::move(data_);
    data_ = SampleData();
    return result;
}

SampleReadResult ReadSampleFile(const std::string& path, const SampleReadOptions& options,
                                const SampleProgress& progress) {
    SampleReadResult result;
    std::unique_ptr<std::FILE, FileCloser> file(path == "-" ? stdin
                                                            : std::fopen(path.c_str(), "rb"));
    if (!file) {
        result.error = SampleReadError::CannotOpen;
        return result;
    }
    // Stays 0 when the size is not known beforehand, as with a pipe.
    uint64_t size = 0;
    struct stat info {};
    if (::fstat(::fileno(file.get()), &info) == 0 && S_ISREG(info.st_mode)) {
        size = uint64_t(info.st_size);
        if (size > kMaxSampleBytes) {
            result.error = SampleReadError::TooLarge;
            result.bytes = size;
            return result;
        }
    } else if (path != "-" && !S_ISFIFO(info.st_mode) && !S_ISCHR(info.st_mode)) {
        result.error = SampleReadError::ReadError; // a folder, a socket
        return result;
    }

    SampleParser parser(options);
    std::vector<char> buffer(kPieceBytes);
    bool reserved = false;
    for (;;) {
        const size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get());
        if (got == 0) {
            if (std::ferror(file.get()) != 0) {
                result.error = SampleReadError::ReadError;
                return result;
            }
            break;
        }
        // The size checked above covers only regular files as they were at the start, so the limit
        // is applied again to what really arrives.
        if (parser.BytesSeen() + got > kMaxSampleBytes) {
            result.error = SampleReadError::TooLarge; // a pipe or a file that grew
            result.bytes = parser.BytesSeen() + got;
            return result;
        }
        if (!parser.Feed(std::string_view(buffer.data(), got))) {
            // Not a direct return: Finish hands over the parser's error together with the lines
            // and values read so far, which the messages use.
            break;
        }
        // The first piece tells how long the lines are, hence about how many values follow.
        if (!reserved && size > got && parser.ValuesRead() > 0) {
            reserved = true;
            // A file of 40 MB whose first 4 MB hold 500000 values gets room for 10 * 500000 * 1.05
            // + 1024 = 5251024 values. The margin allows for shorter lines further on; a wrong
            // estimate costs only memory or a reallocation.
            parser.Reserve(
                uint64_t(double(size) / double(got) * double(parser.ValuesRead()) * 1.05) + 1024);
        }
        if (progress && !progress(size > 0 ? double(parser.BytesSeen()) / double(size) : 0.0)) {
            // The values read so far are dropped, as the parser's result is not taken.
            result.error = SampleReadError::Interrupted;
            return result;
        }
    }
    result = parser.Finish();
    if (size > 0) {
        result.bytes = size;
    }
    return result;
}

SampleReadResult ReadSampleText(std::string_view text, const SampleReadOptions& options) {
    if (text.size() > kMaxSampleBytes) {
        SampleReadResult result;
        result.error = SampleReadError::TooLarge;
        result.bytes = text.size();
        return result;
    }
    SampleParser parser(options);
    // The returned flag is not needed, since Finish reports the same error.
    parser.Feed(text);
    return parser.Finish();
}

// A point between digits decides for the point at once, and so do two commas between digits in one
// field, as in "1,2,3", where they must be separators. "1,5;2,5" has one comma per field and gives
// the comma. Without any evidence the point is chosen.
DecimalMark GuessDecimalMark(std::string_view start) {
    bool oneComma = false;
    int linesLooked = 0;
    while (!start.empty() && linesLooked < 100) {
        const size_t end = start.find('\n');
        const std::string_view line = start.substr(0, end);
        start.remove_prefix(end == std::string_view::npos ? start.size() : end + 1);
        // Lines without digits, such as headers, do not use up the hundred lines looked at.
        if (std::none_of(line.begin(), line.end(), IsDigit)) {
            continue;
        }
        ++linesLooked;
        int commas = 0; // commas between digits in the current semicolon- or tab-separated field
        for (size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            // A mark counts only directly between two digits, so the comma of a list written "1,
            // 2" is no evidence.
            const bool between =
                i > 0 && i + 1 < line.size() && IsDigit(line[i - 1]) && IsDigit(line[i + 1]);
            if (c == '.' && between) {
                return DecimalMark::Point;
            }
            if (c == ';' || c == '\t') {
                commas = 0;
            } else if (c == ',' && between) {
                if (++commas > 1) {
                    return DecimalMark::Point;
                }
                oneComma = true;
            }
        }
    }
    return oneComma ? DecimalMark::Comma : DecimalMark::Point;
}

// An empty source stands for the clipboard. Errors of opening and reading name a file only, as
// ReadSampleText does not produce them.
std::string SampleReadMessage(const SampleReadResult& result, const std::string& source) {
    const bool clipboard = source.empty();
    const std::string file = "\"" + source + "\"";
    switch (result.error) {
    case SampleReadError::None:
        return std::string();
    case SampleReadError::CannotOpen:
        return "Невозможно открыть файл " + file + " для чтения.";
    case SampleReadError::ReadError:
        return "Ошибка при чтении файла " + file + ".";
    case SampleReadError::TooLarge: {
        // Rounded up to whole units of 2^20 bytes, so 1048577 bytes are shown as 2.
        const std::string size =
            Count((result.bytes + (uint64_t(1) << 20) - 1) >> 20) + " МБ, а читаются данные";
        return (clipboard ? "Текст в буфере обмена слишком велик: " + size
                          : "Файл " + file + " слишком велик: " + size) +
               " не больше " + Count(kMaxSampleBytes >> 20) + " МБ.";
    }
    case SampleReadError::Binary:
        return clipboard
                   ? "В буфере обмена не текст: в нём есть нулевые байты."
                   : "Файл " + file + " не текстовый: в нём есть нулевые байты (двоичные данные).";
    case SampleReadError::Empty:
        return clipboard ? "В буфере обмена нет текста." : "Файл " + file + " пуст.";
    case SampleReadError::NoValues: {
        std::string text = clipboard ? "В тексте из буфера обмена нет ни одного числа"
                                     : "В файле " + file + " нет ни одного числа";
        text += " в выбранном столбце.";
        // A refused line shows best what was met in the column. If there is none but a header was
        // skipped, that header was the only line with text.
        if (result.data.refusedLines > 0) {
            text += "\nПервая отвергнутая строка (" + std::to_string(result.data.firstRefusedLine) +
                    "): «" + result.data.firstRefusedText + "».";
        } else if (result.data.headerSkipped) {
            text += "\nЕдинственная строка с текстом: «" + result.data.header + "».";
        }
        return text;
    }
    case SampleReadError::TooManyValues:
        return (clipboard ? "В тексте из буфера обмена" : "В файле " + file) + " больше " +
               Count(result.data.values.size()) + " значений; столько не читается.";
    case SampleReadError::Interrupted:
        return "Чтение данных прервано.";
    }
    return std::string();
}

// The refused line and the skipped header are quoted so that the user can see whether the right
// column and decimal mark were chosen.
std::string SampleReadSummary(const SampleData& data) {
    std::string text = "Прочитано значений: " + Count(data.values.size()) +
                       "; отвергнуто строк: " + Count(data.refusedLines);
    if (data.refusedLines > 0) {
        text += ", первая — строка " + std::to_string(data.firstRefusedLine) + ": «" +
                data.firstRefusedText + "»";
    }
    text += ".";
    if (data.headerSkipped) {
        text += "\nПропущена строка заголовка: «" + data.header + "».";
    }
    return text;
}
