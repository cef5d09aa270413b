/*
 * Reads JSON text into a JsonValue tree, so that tests can check the output by name instead of by
 * text. ParseJson runs a recursive descent parser over the string: Value looks at the next
 * character and calls the reader for that kind, going back into itself for members and items. All
 * readers share one position that only moves forward. A reader that returns false makes the whole
 * parse fail, and the caller gets no partial tree.
 */
#include "json_value.h"

#include <cstdlib>

namespace {

// Good for one Document call, since pos_ is never set back. It keeps a reference to the text,
// which must outlive it.
class Parser {
public:
    explicit Parser(const std::string& text) : s_(text) {}

    std::optional<JsonValue> Document() {
        JsonValue value;
        SkipBlanks();
        if (!Value(value, 0)) {
            return std::nullopt;
        }
        SkipBlanks();
        // Anything but blanks after the value is an error, so output with a second value or stray
        // text appended does not pass.
        if (pos_ != s_.size()) {
            return std::nullopt;
        }
        return value;
    }

private:
    void SkipBlanks() {
        while (pos_ < s_.size() &&
               (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r')) {
            ++pos_;
        }
    }
    // Moves on only when the character matches, so it serves both for optional characters and for
    // required ones.
    bool Take(char c) {
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool Word(const char* word) {
        const std::string w(word);
        // compare takes at most what is left of the text, so a word cut off at the end is a
        // mismatch. What follows the word is left to the caller: in "truex" the x is rejected
        // there.
        if (s_.compare(pos_, w.size(), w) != 0) {
            return false;
        }
        pos_ += w.size();
        return true;
    }
    bool Digits() {
        const size_t start = pos_;
        while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') {
            ++pos_;
        }
        return pos_ > start;
    }
    bool Number(JsonValue& value) {
        const size_t start = pos_;
        Take('-');
        // After a leading 0 no more digits are read. In "01" the 1 stays behind, and the caller
        // rejects it as neither a separator nor the end.
        if (Take('0')) {
            // A leading zero stands alone.
        } else if (!Digits()) {
            return false;
        }
        if (Take('.') && !Digits()) {
            return false;
        }
        if (Take('e') || Take('E')) {
            if (!Take('+')) {
                Take('-');
            }
            if (!Digits()) {
                return false;
            }
        }
        value.kind = JsonValue::Kind::Number;
        // Keeps the number as written, so tests can compare the printed digits exactly and convert
        // only when they need to.
        value.text = s_.substr(start, pos_ - start);
        return true;
    }
    // The first byte tells the length and each following byte carries 6 bits. For example 0x416
    // becomes 0xD0 0x96.
    static void AppendUtf8(std::string& out, unsigned code) {
        if (code < 0x80) {
            out += char(code);
        } else if (code < 0x800) {
            out += char(0xC0 | (code >> 6));
            out += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += char(0xE0 | (code >> 12));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        } else {
            out += char(0xF0 | (code >> 18));
            out += char(0x80 | ((code >> 12) & 0x3F));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        }
    }
    bool Hex4(unsigned& code) {
        if (pos_ + 4 > s_.size()) {
            return false;
        }
        char* end = nullptr;
        const std::string digits = s_.substr(pos_, 4);
        code = unsigned(std::strtoul(digits.c_str(), &end, 16));
        // strtoul stops at a character it cannot use, as in "00g1", and end then falls short of 4.
        // The position stays where it was.
        if (end != digits.c_str() + 4) {
            return false;
        }
        pos_ += 4;
        return true;
    }
    bool String(std::string& out) {
        if (!Take('"')) {
            return false;
        }
        while (pos_ < s_.size()) {
            const char c = s_[pos_++];
            if (c == '"') {
                return true;
            }
            // The cast matters where char is signed: the bytes of Cyrillic UTF-8 text would be
            // negative there and count as control characters.
            if (static_cast<unsigned char>(c) < 0x20) {
                return false; // control characters must be escaped
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos_ >= s_.size()) {
                return false;
            }
            const char e = s_[pos_++];
            switch (e) {
            case '"':
            case '\\':
            case '/':
                out += e;
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                unsigned code = 0;
                if (!Hex4(code)) {
                    return false;
                }
                if (code >= 0xD800 && code < 0xDC00) {
                    unsigned low = 0;
                    // A high surrogate needs a low one right after it as a second escape. For D83D
                    // and DE00 the sum is 0x10000 + 0xF400 + 0x200 = 0x1F600.
                    if (!Take('\\') || !Take('u') || !Hex4(low) || low < 0xDC00 || low >= 0xE000) {
                        return false;
                    }
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                }
                AppendUtf8(out, code);
                break;
            }
            default:
                return false;
            }
        }
        return false;
    }
    bool Value(JsonValue& value, int depth) {
        // The depth limit keeps deeply nested input from exhausting the stack. The position check
        // makes the read of the next character valid, also after a comma or colon at the end of
        // the text.
        if (depth > 64 || pos_ >= s_.size()) {
            return false;
        }
        const char c = s_[pos_];
        if (c == '{') {
            ++pos_;
            value.kind = JsonValue::Kind::Object;
            SkipBlanks();
            // The empty object is handled before the loop, because the loop requires a member
            // after every comma and so rejects {"a":1,}. Arrays work the same way.
            if (Take('}')) {
                return true;
            }
            do {
                SkipBlanks();
                std::string key;
                if (!String(key)) {
                    return false;
                }
                SkipBlanks();
                if (!Take(':')) {
                    return false;
                }
                SkipBlanks();
                JsonValue member;
                if (!Value(member, depth + 1)) {
                    return false;
                }
                // Members stay in the order of the text, which tests on the order of types rely
                // on. A repeated key is kept as a second member.
                value.members.emplace_back(std::move(key), std::move(member));
                SkipBlanks();
            } while (Take(','));
            return Take('}');
        }
        if (c == '[') {
            ++pos_;
            value.kind = JsonValue::Kind::Array;
            SkipBlanks();
            if (Take(']')) {
                return true;
            }
            do {
                SkipBlanks();
                JsonValue item;
                if (!Value(item, depth + 1)) {
                    return false;
                }
                value.items.push_back(std::move(item));
                SkipBlanks();
            } while (Take(','));
            return Take(']');
        }
        if (c == '"') {
            value.kind = JsonValue::Kind::String;
            return String(value.text);
        }
        if (Word("true") || Word("false")) {
            value.kind = JsonValue::Kind::Bool;
            // Word has moved past the literal, so the fourth character from its end is looked at:
            // t in "true", a in "false".
            value.boolean = s_[pos_ - 1] == 'e' && s_[pos_ - 4] == 't';
            return true;
        }
        if (Word("null")) {
            // Nothing is stored for null; the value stays as it was constructed.
            return true;
        }
        return Number(value);
    }

    const std::string& s_;
    size_t pos_ = 0;
};

} // namespace

std::optional<JsonValue> ParseJson(const std::string& text) {
    // The parser lives only for this call. The result holds its own strings and does not depend on
    // the text afterwards.
    return Parser(text).Document();
}
