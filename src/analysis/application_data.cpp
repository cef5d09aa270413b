/*
 * Turns results into text and typed text into numbers. Values pass through one shared formatter,
 * whose separator is copied into a program-wide setting that the parser reads back, so typed input
 * follows the same separator as output. Codes are looked up in fixed tables of Russian names, and
 * the caption builders join those names with object and request type names taken from a model. The
 * indicator report combines the same formatter with a layout computed from the experiment copy.
 */
#include "analysis/application_data.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <system_error>
#include <vector>

#include "analysis/report_layout.h"
#include "engine/indicator_codes.h"
#include "engine/queuing_system.h"
#include "stat/random_stat.h"

// Precision grows by one digit per power of ten from 1000 on, so that integer digits are not
// rounded away: 999 is written with 3 digits, 1000 with 4, 12345 with 5. From ten million on it
// stays at 8.
std::string ValueFormatter::FormatValue(float x) const {
    // The separator is program-wide state, so it is set again before each conversion; whatever was
    // set there earlier does not reach this output.
    SetDecimalSeparator(separator);
    int precision = digits;
    if (x >= 10000000.0f) {
        precision = 8;
    } else if (x >= 1000000.0f) {
        precision = 7;
    } else if (x >= 100000.0f) {
        precision = 6;
    } else if (x >= 10000.0f) {
        precision = 5;
    } else if (x >= 1000.0f) {
        precision = 4;
    }
    return FormatGeneral(x, precision);
}

bool ValueFormatter::SetSeparator(char c) {
    // Bytes of UTF-8 letters fail here whether char is signed or not: they are either negative or
    // above 126.
    const bool taken = c >= 33 && c <= 126;
    if (taken) {
        separator = c;
    }
    // A refused character leaves the member as it was, so this call puts the previous separator
    // back in force.
    SetDecimalSeparator(separator);
    return taken;
}

ValueFormatter& Formatter() {
    // Constructed on the first call and shared from then on, so a separator taken through this
    // reference shows in the text of later FormatValue calls.
    static ValueFormatter formatter;
    return formatter;
}

std::string FormatValue(float x) {
    return Formatter().FormatValue(x);
}

namespace {

// Compares with the ASCII digits directly, which depends on no locale and accepts negative char
// values, unlike std::isdigit.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

// Checks the grammar by hand while copying the number into a normalised string, then converts that
// string and checks the range. With ',' as separator, " +1,5e3 " becomes "1.5e3" and gives 1500.
bool ParseTypedNumber(const std::string& text, float& value) {
    std::string_view s(text);
    while (!s.empty() && IsBlank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && IsBlank(s.back())) {
        s.remove_suffix(1);
    }
    const char separator = DecimalSeparator();
    // Rebuilt with a point so that the conversion does not depend on the C locale.
    std::string plain;
    size_t i = 0;
    // std::from_chars refuses a leading plus, so the plus is skipped and only a minus is copied.
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
        if (s[i] == '-') {
            plain += '-';
        }
        ++i;
    }
    // Counts digits on both sides of the separator together, so "5." and ".5" are numbers while
    // "." and "-" are not.
    size_t mantissaDigits = 0;
    while (i < s.size() && IsDigit(s[i])) {
        plain += s[i++];
        ++mantissaDigits;
    }
    if (i < s.size() && s[i] == separator) {
        plain += '.';
        ++i;
        while (i < s.size() && IsDigit(s[i])) {
            plain += s[i++];
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0) {
        return false;
    }
    // A plus sign is copied here, unlike the leading one, because std::from_chars accepts it in an
    // exponent.
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        plain += 'e';
        ++i;
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
            plain += s[i++];
        }
        size_t exponentDigits = 0;
        while (i < s.size() && IsDigit(s[i])) {
            plain += s[i++];
            ++exponentDigits;
        }
        // Refuses an exponent without digits, such as "1e" or "1e+".
        if (exponentDigits == 0) {
            return false;
        }
    }
    // Anything left over makes the whole text invalid: a second separator, a blank between digits,
    // a trailing letter.
    if (i != s.size()) {
        return false;
    }
    // Parsed as double so that a number outside the float range is still seen with its real size;
    // 1e39 gets this far and is refused by the comparison with the float maximum.
    double parsed = 0.0;
    const char* end = plain.data() + plain.size();
    const auto [ptr, ec] = std::from_chars(plain.data(), end, parsed);
    if (ec != std::errc() || ptr != end || !std::isfinite(parsed)) {
        return false;
    }
    // Must come before the cast, since converting a double beyond the float range is undefined
    // behaviour.
    if (std::fabs(parsed) > std::numeric_limits<float>::max()) {
        return false;
    }
    const float result = static_cast<float>(parsed);
    // A non-zero number too small for a float would silently become 0.
    if (result == 0.0f && parsed != 0.0) {
        return false;
    }
    // The only write to value, placed after the last check, so a caller can pass its current
    // setting and keep it on refusal.
    value = result;
    return true;
}

namespace {

// The report's name of each indicator and the short one of the histogram list and captions.
struct IndicatorNames {
    // Both members point to string literals, so copies of the struct need no ownership. An empty
    // text, not a null pointer, marks a missing name, because callers build a std::string from it.
    const char* full;
    const char* brief;
};

// A switch without default, so that a code added to the enum without names fails to compile.
constexpr IndicatorNames NamesOf(IndicatorCode code) {
    switch (code) {
    case icArrivals:
        return {"Число поступивших заявок", "Число поступивших заявок"};
    case icMeanIdleTime:
        return {"Среднее время простоя", ""};
    case icMaxIdleTime:
        return {"Максимальное время простоя", ""};
    case icMinIdleTime:
        return {"Минимальное время простоя", ""};
    case icIdleTimeHistogram:
        return {"Распределение времени простоя", "Время простоя"};
    case icMeanServiceTime:
        return {"Среднее время обслуживания", ""};
    case icMinServiceTime:
        return {"Минимальное время обслуживания", ""};
    case icMaxServiceTime:
        return {"Максимальное время обслуживания", ""};
    case icServiceTimeHistogram:
        return {"Распределение времени обслуживания", "Время обслуживания"};
    case icUtilisation:
        return {"Коэффициент загрузки", "Коэффициент загрузки"};
    case icMeanQueueLength:
        return {"Средняя длина очереди", ""};
    case icMaxQueueLength:
        return {"Максимальная длина очереди", ""};
    case icQueueLengthHistogram:
        return {"Распределение длины очереди", "Длина очереди"};
    case icMeanWaitTime:
        return {"Среднее время ожидания", ""};
    case icMaxWaitTime:
        return {"Максимальное время ожидания", ""};
    case icMeanWaitOfWaiters:
        return {"", ""};
    case icWaitTimeHistogram:
        return {"Распределение времени ожидания", "Время ожидания"};
    case icZeroWaitCount:
        return {"Число нулевых заявок", "Число нулевых заявок"};
    case icRefusalShare:
        return {"Доля заявок, получивших отказ", "Доля заявок, получивших отказ"};
    case icMeanLifeTime:
        return {"Среднее время жизни заявки", ""};
    case icMinLifeTime:
        return {"Минимальное время жизни заявки", ""};
    case icMaxLifeTime:
        return {"Максимальное время жизни заявки", ""};
    case icLifeTimeHistogram:
        return {"Распределение времеми жизни заявки", "Время жизни заявки"};
    case icThroughput:
        return {"Пропускная способность", "Попускная способность"};
    case icLeftCount:
        return {"Число заявок, покинувших систему", "Число заявок, покинувших систему"};
    case icModelTime:
        return {"Время моделирования", "Время моделирования"};
    case icMeanInSystem:
        return {"Среднее число заявок в системе", ""};
    case icMaxInSystem:
        return {"Максимальное число заявок в системе", ""};
    case icInSystemHistogram:
        return {"Распределение числа заявок в системе", "Число заявок в системе"};
    }
    // Reached only by a value that is none of the enumerators; the callers below compare the code
    // with kIndicatorCodeCount before casting.
    return {"", ""};
}

// Indexed by factor code, so the order of the lines must follow the numbering of the codes. The
// size is written out: an entry removed without changing it would leave a null pointer at the end,
// from which Lookup cannot build a string.
constexpr std::array<const char*, 13> kFactorNames = {
    "Число устройств",
    "Предельная длина очереди",
    "Предельное время ожидания",
    "Мат. ожидание интервала между событиями",
    "Среднекв. отклонение интервала",
    "Интенсивность потока",
    "Нижняя граница интервала",
    "Верхняя граница интервала",
    "Мат. ожидание времени обслуживания",
    "Среднекв. отклонение времени обслуж.",
    "Интенсивность обслуживания",
    "Нижняя граница времени обслуж.",
    "Верхняя граница времени обслуж.",
};

// The bound comes from the table's own type, so a code at or past the end gives the empty text
// without reading the array.
template <size_t N> std::string Lookup(const std::array<const char*, N>& table, uint8_t code) {
    return code < N ? table[code] : "";
}

} // namespace

std::string IndicatorName(uint8_t code) {
    return code < kIndicatorCodeCount ? NamesOf(IndicatorCode(code)).full : "";
}

std::string ShortIndicatorName(uint8_t code) {
    return code < kIndicatorCodeCount ? NamesOf(IndicatorCode(code)).brief : "";
}

std::string FactorName(uint8_t code) {
    return Lookup(kFactorNames, code);
}

namespace {

constexpr uint8_t kNoCaptionPart = 254;

// An index that names no object reads as the whole system, as the indicator queries take it.
std::string ObjectText(const CQueuingSystem& model, uint8_t object) {
    return object < model.ObjectCount() ? model.Object(object)->name : "СМО";
}

// An index that names no request type reads as all types, as the indicator queries take it.
std::string TypeText(const CQueuingSystem& model, uint8_t requestType) {
    return requestType < model.RequestTypeCount() ? model.RequestType(requestType)->name
                                                  : "Все типы заявок";
}

} // namespace

// Joins the short name, the object and, where it applies, the request type. For queue length with
// indices that name nothing and several types in the current model the result is "Длина очереди
// (СМО, Все типы заявок)".
std::string HistogramCaption(uint8_t code, uint8_t object, uint8_t requestType,
                             const CQueuingSystem& experimentCopy, const CQueuingSystem& current) {
    std::string caption = ShortIndicatorName(code) + " (" + ObjectText(experimentCopy, object);
    // Idle time is captioned by object alone. For other codes a single request type needs no
    // mention.
    if (code != icIdleTimeHistogram && current.RequestTypeCount() != 1) {
        caption += ", " + TypeText(experimentCopy, requestType);
    }
    return caption + ")";
}

std::string ResponseCaption(uint8_t object, uint8_t requestType, uint8_t code,
                            const CQueuingSystem& current) {
    // Also true for a model with no request types; TypeText then finds no valid index and answers
    // "Все типы заявок".
    const bool severalTypes = current.RequestTypeCount() != 1;
    std::string caption = IndicatorName(code);
    // A dispose's and the whole model's indicators are captioned without the object.
    if (code >= icMeanLifeTime && code <= icInSystemHistogram) {
        if (severalTypes) {
            caption += " (" + TypeText(current, requestType) + ")";
        }
        return caption;
    }
    caption += " (" + ObjectText(current, object);
    if (severalTypes) {
        caption += ", " + TypeText(current, requestType);
    }
    return caption + ")";
}

std::string FactorCaption(uint8_t object, uint8_t requestType, uint8_t code,
                          const CQueuingSystem& current) {
    std::string caption = FactorName(code);
    // Tested before either index is used, so one marked part is enough to drop the whole bracket.
    if (object == kNoCaptionPart || requestType == kNoCaptionPart) {
        return caption;
    }
    // Differs from ObjectText: an index that names no object leaves the name empty here instead of
    // reading as the whole system.
    const std::string objectText =
        object < current.ObjectCount() ? current.Object(object)->name : "";
    // Below the service parameters (devices, queue limits, intervals) none is per request type.
    if (code < fpServiceMean) {
        return caption + " (" + objectText + ")";
    }
    caption += " (" + objectText;
    if (current.RequestTypeCount() > 1) {
        caption += ", " + (requestType < current.RequestTypeCount()
                               ? current.RequestType(requestType)->name
                               : std::string());
    }
    return caption + ")";
}

// Parameters go through FormatValue, so they carry the current decimal separator and its rounding:
// 0.12345 is written with three significant digits.
std::string LawText(const DLaw& law) {
    switch (law.kind) {
    case lkDeterministic:
        return "Детерминированный, c = " + FormatValue(law.p1);
    case lkUniform:
        return "Равномерный, a = " + FormatValue(law.p1) + ", b = " + FormatValue(law.p2);
    case lkExponential:
        return "Показательный, λ = " + FormatValue(law.p1);
    case lkNormal:
        return "Нормальный, a = " + FormatValue(law.p1) + ", σ = " + FormatValue(law.p2);
    default:
        return "Неизвестный закон";
    }
}

std::string IndicatorReport(const CQueuingSystem* experimentCopy) {
    if (experimentCopy == nullptr) {
        return "";
    }
    const CQueuingSystem& model = *experimentCopy;
    const ReportModel report = ReportModelOf(model);
    // The layout decides which lines exist, and the callback supplies the value text from the
    // code, object and request type of the line. It holds the model by reference, so it must not
    // outlive this call.
    return ReportText(report, ReportLayout(report), [&model](size_t, const ReportLine& line) {
        return FormatValue(model.FloatIndicator(line.code, line.object, line.requestType));
    });
}

std::string ToCrLf(const std::string& text) {
    std::string result;
    // Room for one line end per 16 characters; text with shorter lines only costs a reallocation.
    result.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
        // Expects bare line feeds, as in the report text. A carriage return already present is
        // copied like any other character, so converting twice doubles it.
        if (c == '\n') {
            result += '\r';
        }
        result += c;
    }
    return result;
}
