// A small JSON reader for the tests: enough to check that smo-run writes valid JSON and to read
// its values back.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    std::string text; // the number's own text, or the string's decoded value
    std::vector<JsonValue> items;
    std::vector<std::pair<std::string, JsonValue>> members; // in the order written

    // The member of that key, or null when there is none.
    const JsonValue* Find(const std::string& key) const {
        for (const auto& [name, value] : members) {
            if (name == key) {
                return &value;
            }
        }
        return nullptr;
    }
    const JsonValue& operator[](const std::string& key) const {
        static const JsonValue missing;
        const JsonValue* value = Find(key);
        return value != nullptr ? *value : missing;
    }
};

// The value of the whole text; nothing when the text is not exactly one JSON value (RFC 8259).
std::optional<JsonValue> ParseJson(const std::string& text);
