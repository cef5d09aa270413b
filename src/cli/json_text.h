// JSON documents of smo-run: built and read with nlohmann::json, written in smo-run's own layout.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

// Members keep the order they were added in, as the printed documents list them.
using Json = nlohmann::ordered_json;

// The document as text: two-space indent, one member or item per line, `"key": value`, empty
// objects and arrays as {} and []; a number that is exactly a float as the shortest text that
// reads back as that float (ExactNumber), any other as the shortest that reads back as the
// double; NaN and infinities as null. Strings as JsonString writes them. Ends with a line feed.
std::string JsonText(const Json& document);
