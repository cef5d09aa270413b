// What smo-run prints besides the indicator report: every indicator as JSON and the dependency
// table of a one-factor experiment as CSV, with the number and quoting rules they need.
#pragma once

#include <string>

#include "cli/json_text.h"

class CQueuingSystem;

// The shortest decimal text that reads back as exactly this float ("0.1", "1e+20", "12345").
// Non-finite values give "nan", "inf" and "-inf".
std::string ExactNumber(float value);

// A JSON string literal: quotes, backslashes and control characters escaped; other bytes as
// they are (names are UTF-8).
std::string JsonString(const std::string& utf8);

// A CSV field, quoted with doubled quotes when it holds a comma, a quote, a line break or blanks
// at its ends.
std::string CsvField(const std::string& text);

// Every non-histogram indicator of the model's last run: the model's (with the names of the
// request types and of the refusal dispose), then every object's in
// model order (with its name and kind), each under its code with the value for all request types
// and, where the indicator is kept per request type, for each type that applies. UTF-8, LF ends.
Json IndicatorsDocument(const CQueuingSystem& model);
// Every histogram the model's last run kept (KeptHistograms' order): its code, name, object and
// request type (null: the model's, all types), each interval's bounds with its count (a length
// histogram: the model time held), and for the wait and the time in the system the 0.5, 0.9,
// 0.95 and 0.99 quantiles read from the histogram (HistogramQuantile; null without values).
Json HistogramsDocument(const CQueuingSystem& model);
// IndicatorsDocument as JsonText.
std::string IndicatorsJson(const CQueuingSystem& model);

// The dependency table of the model's last one-factor experiment: a header with the factor's
// caption and the response captions, then one line per level with the factor value and each
// response's value (empty for a response without values). UTF-8, LF ends.
std::string FactorCsv(const CQueuingSystem& model);
