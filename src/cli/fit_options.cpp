/*
 * Turns the values of --fit and its companion options into FitOptions one at a time, then judges
 * the command line as a whole. IsFitOption picks out the names handled here, ParseFitOption checks
 * and stores one value, and FitOptionsConflict works on the filled FitOptions, so it has to come
 * after the last option is parsed. Errors go back as text for the caller to print.
 */
#include "cli/fit_options.h"

#include <charconv>

#include "analysis/law_fit.h"

namespace {

// Accepts only a whole decimal number within low..high; value is left alone on failure. Text with
// a tail such as "12x" fails because end stops short of last, and a number too big for int64_t
// fails through status.
bool ParseInteger(const std::string& text, int64_t low, int64_t high, int64_t& value) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // std::from_chars takes a minus sign but no plus, so one leading plus is stepped over.
    if (first != last && *first == '+') {
        ++first;
    }
    int64_t parsed = 0;
    const auto [end, status] = std::from_chars(first, last, parsed);
    if (first == last || status != std::errc() || end != last || parsed < low || parsed > high) {
        return false;
    }
    value = parsed;
    return true;
}

} // namespace

bool IsFitOption(const std::string& name) {
    return name == "--fit" || name == "--column" || name == "--intervals" || name == "--decimal";
}

// Each branch changes fit only after its value has passed. A name outside the four matches no
// branch and returns true with fit unchanged, so IsFitOption is to be asked first.
bool ParseFitOption(const std::string& name, const std::string& value, FitOptions& fit,
                    std::string& error) {
    const std::string wrong = "Введено некорректное значение \"" + value + "\".\n";
    int64_t number = 0;
    if (name == "--fit") {
        if (value.empty()) {
            error = "пустое имя файла";
            return false;
        }
        fit.path = value;
    } else if (name == "--column") {
        if (!ParseInteger(value, 1, 100000, number)) {
            error = wrong + "Правильным значением является целое число от 1 до 100000.";
            return false;
        }
        fit.column = uint32_t(number);
    } else if (name == "--intervals") {
        if (!ParseInteger(value, kMinFitIntervals, kMaxFitIntervals, number)) {
            error = wrong + "Правильным значением является целое число от " +
                    std::to_string(kMinFitIntervals) + " до " + std::to_string(kMaxFitIntervals) +
                    ".";
            return false;
        }
        fit.intervals = int(number);
    } else if (name == "--decimal") {
        if (value == "point") {
            fit.decimal = DecimalMark::Point;
        } else if (value == "comma") {
            fit.decimal = DecimalMark::Comma;
        } else if (value == "auto") {
            fit.decimal = DecimalMark::Auto;
        } else {
            error = wrong + "Правильным значением является point, comma или auto.";
            return false;
        }
    }
    return true;
}

std::string FitOptionsConflict(const FitOptions& fit, const std::set<std::string>& seen,
                               bool modelSeen) {
    // ParseFitOption refuses an empty file name, so an empty path here means --fit was not given.
    if (fit.path.empty()) {
        for (const char* name : {"--column", "--intervals", "--decimal"}) {
            if (seen.count(name) != 0) {
                return std::string("параметр ") + name + " задаётся только вместе с --fit";
            }
        }
        return std::string();
    }
    if (modelSeen) {
        return "файл модели и --fit нельзя задавать вместе";
    }
    // The set is sorted, so the option reported is the first by name, not by place on the command
    // line: with --warmup and --batches both given, --batches is named.
    for (const std::string& name : seen) {
        if (!IsFitOption(name) && name != "--json" && name != "--encoding" && name != "--quiet") {
            return "параметры " + name + " и --fit нельзя задавать вместе";
        }
    }
    return std::string();
}
