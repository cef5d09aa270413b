/*
 * Writes the results of a finished run or experiment as JSON documents and as CSV, with the text
 * helpers both need. The indicators document goes from the model as a whole to its objects: the
 * kind of an object decides which indicator codes are asked for, and each code yields a value over
 * all request types and, where the object keeps them, values by type. The histograms document
 * lists the kept histograms with their intervals and, for wait and life times, quantiles. The
 * factor table has a row for each level of the varied parameter and a column for each response.
 * The model is only read.
 */
#include "cli/cli_output.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <vector>

#include "analysis/application_data.h"
#include "analysis/histogram_bars.h"
#include "cli/json_text.h"
#include "engine/indicator_codes.h"
#include "engine/queuing_system.h"

// Gives the shortest decimal text that reads back as the same float: 0.1f becomes "0.1", not
// "0.100000001". std::to_chars ignores the locale, so the mark is a point and cannot clash with
// the commas of a CSV row. NaN and infinities are handled first, which also drops the sign a NaN
// may carry.
std::string ExactNumber(float value) {
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value > 0 ? "inf" : "-inf";
    }
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // std::to_chars writes no terminating zero, so the string is built from the range it reports.
    return std::string(buffer, result.ptr);
}

// Puts the text in quotes and escapes what JSON does not allow bare inside a string. Bytes from
// 0x80 up are copied unchanged, so UTF-8 letters stay readable; the input must already be valid
// UTF-8, as nothing here checks it.
std::string JsonString(const std::string& utf8) {
    std::string out = "\"";
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (byte < 0x20 || byte == 0x7F) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(byte));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

// Quotes a field only when it holds a comma, a quote or a line break, or has a blank or tab at
// either end, which some readers would trim. Inner quotes are doubled: the field a"b is written as
// "a""b". An empty text stays empty, without quotes.
std::string CsvField(const std::string& text) {
    const bool blankEnds = !text.empty() && (text.front() == ' ' || text.back() == ' ' ||
                                             text.front() == '\t' || text.back() == '\t');
    if (!blankEnds && text.find_first_of(",\"\r\n") == std::string::npos) {
        return text;
    }
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    return out + "\"";
}

namespace {

// The default covers the dispose, so a newly added kind would be reported as one until it gets its
// own case here, in TypesOf and in IndicatorsDocument.
const char* KindName(uint8_t kind) {
    switch (kind) {
    case okGenerator:
        return "generator";
    case okChannel:
        return "channel";
    case okQueue:
        return "queue";
    default:
        return "dispose";
    }
}

// The request types for which an object keeps its own value of an indicator.
std::vector<uint8_t> TypesOf(const CQueuingSystem& model, const CQSObject* object, uint8_t code) {
    // An empty list makes Indicators leave out "byType" altogether, which is how a value with no
    // breakdown by type is told from one whose types are listed.
    std::vector<uint8_t> types;
    const uint8_t n = model.RequestTypeCount();
    if (object == nullptr) {
        // The model time is one for all types.
        if (code != icModelTime) {
            for (uint8_t t = 0; t < n; ++t) {
                types.push_back(t);
            }
        }
        return types;
    }
    switch (object->kind) {
    case okGenerator: {
        const auto& generator = static_cast<const CGenerator&>(*object);
        for (uint8_t e = 0; e < generator.typeCount; ++e) {
            // Entries that point past the model's request types are skipped, because Indicators
            // looks up the name of each type returned here.
            if (generator.types[e] < n) {
                types.push_back(generator.types[e]);
            }
        }
        // The generator holds its types in an order of its own; sorting lists them by index, as
        // the other branches do.
        std::sort(types.begin(), types.end());
        break;
    }
    case okChannel:
        // The time and load indicators of a channel are kept for all types together only.
        if (code == icArrivals) {
            const auto& channel = static_cast<const CChannel&>(*object);
            // The counters may be shorter than the list of types; a type beyond their end is
            // treated like one with a zero count and left out.
            for (uint8_t t = 0; t < n && t < channel.accepted.size(); ++t) {
                if (channel.accepted[t] != 0) {
                    types.push_back(t);
                }
            }
        }
        break;
    case okQueue: {
        const auto& queue = static_cast<const CQueue&>(*object);
        for (uint8_t t = 0; t < n && t < queue.admitted.size(); ++t) {
            if (queue.admitted[t] != 0) {
                types.push_back(t);
            }
        }
        break;
    }
    default:
        for (uint8_t t = 0; t < n; ++t) {
            types.push_back(t);
        }
    }
    return types;
}

Json IndicatorValue(const CQueuingSystem& model, uint8_t code, uint8_t object,
                    uint8_t requestType) {
    // Counts stay integers in the JSON, while the other indicators are floats widened to double,
    // which changes no value.
    if (IsCountIndicator(code)) {
        return model.IntIndicator(code, object, requestType);
    }
    return double(model.FloatIndicator(code, object, requestType));
}

// objectIndex kNone: the indicators of the whole model.
Json Indicators(const CQueuingSystem& model, uint8_t objectIndex,
                std::initializer_list<IndicatorCode> codes) {
    // kNone lies outside the object range and so gives a null object, which TypesOf takes for the
    // whole model. The index itself is still passed on to the model's lookups.
    const CQSObject* object =
        objectIndex < model.ObjectCount() ? model.Object(objectIndex) : nullptr;
    Json indicators = Json::object();
    for (const IndicatorCode code : codes) {
        Json& indicator = indicators[std::to_string(code)];
        indicator["name"] = IndicatorName(code);
        indicator["all"] = IndicatorValue(model, code, objectIndex, kNone);
        const std::vector<uint8_t> types = TypesOf(model, object, code);
        if (!types.empty()) {
            Json& byType = indicator["byType"];
            for (const uint8_t t : types) {
                byType[model.RequestType(t)->name] = IndicatorValue(model, code, objectIndex, t);
            }
        }
    }
    return indicators;
}

} // namespace

Json IndicatorsDocument(const CQueuingSystem& model) {
    Json document;
    Json& head = document["model"];
    head["name"] = model.name;
    head["requestTypes"] = Json::array();
    for (uint8_t t = 0; t < model.RequestTypeCount(); ++t) {
        head["requestTypes"].push_back(model.RequestType(t)->name);
    }
    head["refusalDispose"] =
        model.RefusalDispose() != nullptr ? Json(model.RefusalDispose()->name) : Json(nullptr);
    head["indicators"] = Indicators(
        model, kNone,
        {icArrivals, icThroughput, icLeftCount, icModelTime, icMeanInSystem, icMaxInSystem});

    Json& objects = document["objects"];
    objects = Json::array();
    for (uint8_t i = 0; i < model.ObjectCount(); ++i) {
        const CQSObject* object = model.Object(i);
        Json entry;
        entry["name"] = object->name;
        entry["kind"] = KindName(object->kind);
        switch (object->kind) {
        case okGenerator:
            entry["indicators"] = Indicators(model, i, {icArrivals});
            break;
        case okChannel:
            entry["indicators"] =
                Indicators(model, i,
                           {icArrivals, icMeanIdleTime, icMaxIdleTime, icMinIdleTime,
                            icMeanServiceTime, icMinServiceTime, icMaxServiceTime, icUtilisation});
            break;
        case okQueue:
            entry["indicators"] =
                Indicators(model, i,
                           {icArrivals, icMeanQueueLength, icMaxQueueLength, icMeanWaitTime,
                            icMaxWaitTime, icMeanWaitOfWaiters, icZeroWaitCount, icRefusalShare});
            break;
        default:
            entry["indicators"] =
                Indicators(model, i, {icArrivals, icMeanLifeTime, icMinLifeTime, icMaxLifeTime});
        }
        objects.push_back(std::move(entry));
    }
    return document;
}

Json HistogramsDocument(const CQueuingSystem& model) {
    Json histograms = Json::array();
    // The lookup result is dereferenced without a test, so this relies on KeptHistograms naming
    // only histograms that the model holds.
    for (const HistogramRef& ref : KeptHistograms(model)) {
        const CDistribution& histogram =
            *model.HistogramIndicator(ref.code, ref.object, ref.requestType);
        Json entry;
        entry["code"] = ref.code;
        entry["name"] = IndicatorName(ref.code);
        entry["object"] =
            ref.object == kNone ? Json(nullptr) : Json(model.Object(ref.object)->name);
        entry["requestType"] = ref.requestType == kNone
                                   ? Json(nullptr)
                                   : Json(model.RequestType(ref.requestType)->name);
        Json& intervals = entry["intervals"];
        intervals = Json::array();
        for (int i = 0; i < histogram.intervals; ++i) {
            float count = 0.0f;
            float left = 0.0f;
            float right = 0.0f;
            histogram.GetIntervalBounds(i, count, left, right);
            Json interval;
            interval["from"] = double(left);
            interval["to"] = double(right);
            // A length histogram weighs its intervals by time, which may be fractional, so it gets
            // "weight" as a double; the others hold whole numbers of values, written as an integer
            // "count".
            if (IsLengthHistogram(ref.code)) {
                interval["weight"] = double(count); // the model time the length was held
            } else {
                interval["count"] = uint64_t(count);
            }
            intervals.push_back(std::move(interval));
        }
        // Only a CFDistribution has the value count and the quantiles written below. Other
        // histograms get their total instead and end here, so the entry has to be pushed before
        // the continue.
        const auto* times = dynamic_cast<const CFDistribution*>(&histogram);
        if (times == nullptr) {
            entry["total"] = double(histogram.GetTotal());
            histograms.push_back(std::move(entry));
            continue;
        }
        entry["values"] = uint64_t(histogram.valueCount);
        // The requests that never waited are no values of the wait histogram, but they are of
        // the wait: the quantiles count them at 0, as the Distributions page may.
        uint32_t zeroWaits = 0;
        // For a life time histogram zeroWaits stays 0 and the quantiles rest on the histogram
        // alone. For waits it matters: with 60 zero waits beside 40 measured ones, the 0.5
        // quantile falls among the zeros.
        if (ref.code == icWaitTimeHistogram) {
            zeroWaits = model.IntIndicator(icZeroWaitCount, ref.object, ref.requestType);
            entry["zeroWaits"] = zeroWaits;
        }
        if (ref.code == icWaitTimeHistogram || ref.code == icLifeTimeHistogram) {
            Json& quantiles = entry["quantiles"];
            for (const auto& [key, p] : {std::pair{"0.5", 0.5}, std::pair{"0.9", 0.9},
                                         std::pair{"0.95", 0.95}, std::pair{"0.99", 0.99}}) {
                // A quantile that cannot be given is written as null, so the four keys are present
                // either way.
                const std::optional<double> q = HistogramQuantile(*times, p, zeroWaits);
                quantiles[key] = q ? Json(*q) : Json(nullptr);
            }
        }
        histograms.push_back(std::move(entry));
    }
    return histograms;
}

std::string IndicatorsJson(const CQueuingSystem& model) {
    return JsonText(IndicatorsDocument(model));
}

// The first row holds the captions, the parameter first and then the responses; the rows below
// keep that column order by walking the responses with the same index. Captions go through
// CsvField because they may contain commas or quotes, the numbers need no quoting.
std::string FactorCsv(const CQueuingSystem& model) {
    const FactorPlan used = model.GetUsedFactor();
    std::string text =
        CsvField(FactorCaption(used.object, used.requestType, used.parameter, model));
    for (uint32_t j = 0; j < model.ResponseCount(); ++j) {
        const CDependInfo* response = model.Response(j);
        text += ',' + CsvField(ResponseCaption(response->object, response->requestType,
                                               response->indicator, model));
    }
    text += '\n';
    // Each level is computed from its index, not by adding the step again and again, so rounding
    // does not pile up; the arithmetic is in double and is rounded to float at the end. With start
    // 1, step 0.5 and 3 levels the rows begin with 1, 1.5 and 2.
    for (uint8_t i = 0; i < used.levels; ++i) {
        // The value the experiment gave the parameter at this level.
        text += ExactNumber(float(double(i) * double(used.step) + double(used.start)));
        for (uint32_t j = 0; j < model.ResponseCount(); ++j) {
            const CDependInfo* response = model.Response(j);
            text += ',';
            // A response with fewer values than levels leaves its cell empty. The comma is already
            // written, so the row keeps as many columns as the header: "2,4.5," when the second of
            // two responses has no value.
            if (i < response->values.size()) {
                text += ExactNumber(response->values[i]);
            }
        }
        text += '\n';
    }
    return text;
}
