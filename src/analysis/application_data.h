// The shared way of writing numbers and the vocabulary of results: the value formatter with the
// program-wide decimal separator, indicator and factor names, captions and the indicator report.
#pragma once

#include <cstdint>
#include <string>

class CQueuingSystem;
struct DLaw;

// Writes numbers for the windows: three significant digits below 1000, all integer digits above.
class ValueFormatter {
public:
    ValueFormatter() = default;

    // Sets the program-wide decimal separator to the formatter's separator, then writes x.
    std::string FormatValue(float x) const;
    char GetSeparator() const { return separator; }
    // Takes c when it is printable and not a blank (codes 33..126); either way the program-wide
    // separator becomes the formatter's separator afterwards.
    bool SetSeparator(char c);

    // Significant digits for values below 1000.
    static constexpr int digits = 3;

private:
    char separator = '.';
};

// The formatter of the whole program.
ValueFormatter& Formatter();
// Formatter().FormatValue(x).
std::string FormatValue(float x);

// Reads a typed number with the program-wide decimal separator: an optional sign, digits with at
// most one separator, an optional exponent ("1.23E-5", as FormatValue writes it). Blanks around the
// number are ignored. False, with value unchanged, for anything else, infinities, NaN and numbers
// outside the float range.
bool ParseTypedNumber(const std::string& text, float& value);

// A law as a document writes it: its kind as the law dialog names it and its parameters by
// their letters, "Показательный, λ = 0.5", "Нормальный, a = 5, σ = 1".
std::string LawText(const DLaw& law);

// Indicator and factor names; the empty text for codes without a name.
std::string IndicatorName(uint8_t code);
std::string ShortIndicatorName(uint8_t code);
std::string FactorName(uint8_t code);

// Caption of a result histogram; names come from the experiment copy, the choice between one and
// several request types from the current model.
std::string HistogramCaption(uint8_t code, uint8_t object, uint8_t requestType,
                             const CQueuingSystem& experimentCopy, const CQueuingSystem& current);
// Caption of a response of the one-factor experiment, from the current model.
std::string ResponseCaption(uint8_t object, uint8_t requestType, uint8_t code,
                            const CQueuingSystem& current);
// Caption of the factor in the dependency chart and table, from the current model; 254 as object
// or request type gives the bare factor name.
std::string FactorCaption(uint8_t object, uint8_t requestType, uint8_t code,
                          const CQueuingSystem& current);

// Every indicator of the experiment copy as text with "\n" line ends; empty without a copy.
std::string IndicatorReport(const CQueuingSystem* experimentCopy);

// Every line feed becomes carriage return + line feed, as text files and the clipboard want.
std::string ToCrLf(const std::string& text);
