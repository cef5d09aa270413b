/*
 * Lays a JSON tree out as indented text, walking it depth first and appending to one string.
 * JsonText starts Write at depth 0, and Write calls itself for members and items. Strings go
 * through JsonString and floating-point numbers through NumberText, which shares ExactNumber with
 * the CSV tables so that a float reads the same in both.
 */
#include "cli/json_text.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "cli/cli_output.h"

namespace {

std::string NumberText(double value) {
    if (!std::isfinite(value)) {
        return "null"; // JSON has no NaN or infinity
    }
    // Indicators are floats; their shortest float text is what every report of them shows.
    if (std::fabs(value) <= double(std::numeric_limits<float>::max())) {
        // The range test above keeps this cast defined. 0.5 survives the round trip and prints as
        // a float; the double nearest 0.1 does not and falls through to the double text.
        const float single = static_cast<float>(value);
        if (double(single) == value) {
            return ExactNumber(single);
        }
    }
    // The shortest text of a double takes at most 24 characters. to_chars writes no terminating
    // zero, so the end comes from result.ptr.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// depth is the level of the value's own closing bracket, and what it holds goes one level deeper.
// For {"a": [1]} the 1 is indented by four spaces, its ] by two and the last } by none.
void Write(const Json& value, int depth, std::string& text) {
    const auto newline = [&text](int level) {
        text += '\n';
        text.append(size_t(2 * level), ' ');
    };
    switch (value.type()) {
    case Json::value_t::object: {
        if (value.empty()) {
            text += "{}";
            return;
        }
        text += '{';
        bool first = true;
        for (const auto& [key, member] : value.items()) {
            if (!first) {
                text += ',';
            }
            first = false;
            newline(depth + 1);
            text += JsonString(key) + ": ";
            Write(member, depth + 1, text);
        }
        newline(depth);
        text += '}';
        return;
    }
    case Json::value_t::array: {
        if (value.empty()) {
            text += "[]";
            return;
        }
        text += '[';
        bool first = true;
        for (const Json& item : value) {
            if (!first) {
                text += ',';
            }
            first = false;
            newline(depth + 1);
            Write(item, depth + 1, text);
        }
        newline(depth);
        text += ']';
        return;
    }
    case Json::value_t::string:
        text += JsonString(value.get_ref<const std::string&>());
        return;
    case Json::value_t::boolean:
        text += value.get<bool>() ? "true" : "false";
        return;
    case Json::value_t::number_unsigned:
        text += std::to_string(value.get<uint64_t>());
        return;
    case Json::value_t::number_integer:
        text += std::to_string(value.get<int64_t>());
        return;
    case Json::value_t::number_float:
        text += NumberText(value.get<double>());
        return;
    default:
        text += "null";
        return;
    }
}

} // namespace

std::string JsonText(const Json& document) {
    std::string text;
    Write(document, 0, text);
    return text + "\n";
}
