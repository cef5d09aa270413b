#include "cli/theory_output.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "analysis/application_data.h"
#include "analysis/replication_stats.h"
#include "cli/replications.h"
#include "cli/run_options.h"
#include "engine/indicator_codes.h"
#include "engine/queuing_system.h"
#include "files/model_file.h"

namespace {

// Characters, not bytes: the captions are Cyrillic UTF-8.
size_t Width(const std::string& text) {
    return size_t(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string Padded(const std::string& text, size_t width) {
    return text + std::string(width > Width(text) ? width - Width(text) : 0, ' ');
}

std::string Number(const std::optional<double>& value) {
    return value ? FormatValue(float(*value)) : "—";
}

std::string Percent(const std::optional<double>& relative) {
    if (!relative) {
        return "—";
    }
    const double p = 100.0 * *relative;
    return (p > 0 ? "+" : "") + FormatValue(float(p)) + " %";
}

bool HasIntervals(const std::vector<TheoryComparisonBlock>& blocks) {
    for (const TheoryComparisonBlock& b : blocks) {
        for (const TheoryComparisonRow& r : b.rows) {
            if (r.halfWidth) {
                return true;
            }
        }
    }
    return false;
}

Json Optional(const std::optional<double>& value) {
    return value && std::isfinite(*value) ? Json(*value) : Json(nullptr);
}

Json RowsJson(const std::vector<TheoryComparisonRow>& rows) {
    Json out = Json::array();
    for (const TheoryComparisonRow& r : rows) {
        Json j;
        j["object"] = r.object;
        j["indicator"] = r.indicator;
        if (r.row.source == TheorySource::Indicator) {
            j["code"] = uint8_t(r.row.indicator);
        }
        j["simulated"] = Optional(r.simulated);
        j["theory"] = r.theory;
        j["relative"] = Optional(r.relative);
        if (r.halfWidth) {
            j["halfWidth"] = *r.halfWidth;
            j["theoryInside"] = *r.TheoryInside();
        }
        out.push_back(j);
    }
    return out;
}

} // namespace

std::string TheoryTable(const TheoryResult& theory,
                        const std::vector<TheoryComparisonBlock>& blocks) {
    const bool intervals = HasIntervals(blocks);
    std::vector<std::string> head = {"Объект", "Показатель", "Моделирование", "Теория",
                                     "Отклонение"};
    if (intervals) {
        head.push_back("Полуширина");
        head.push_back("Теория в интервале");
    }
    std::vector<std::vector<std::string>> cells;
    std::vector<size_t> width(head.size(), 0);
    for (size_t k = 0; k < head.size(); ++k) {
        width[k] = Width(head[k]);
    }
    for (const TheoryComparisonBlock& b : blocks) {
        for (const TheoryComparisonRow& r : b.rows) {
            std::vector<std::string> line = {r.object, r.indicator, Number(r.simulated),
                                             FormatValue(float(r.theory)), Percent(r.relative)};
            if (intervals) {
                line.push_back(Number(r.halfWidth));
                const std::optional<bool> inside = r.TheoryInside();
                line.push_back(inside ? (*inside ? "да" : "нет") : "—");
            }
            for (size_t k = 0; k < line.size(); ++k) {
                width[k] = std::max(width[k], Width(line[k]));
            }
            cells.push_back(std::move(line));
        }
    }
    auto lineText = [&](const std::vector<std::string>& line) {
        std::string text = " ";
        for (size_t k = 0; k < line.size(); ++k) {
            text += " " + (k + 1 < line.size() ? Padded(line[k], width[k]) : line[k]);
        }
        return text + "\n";
    };
    std::string out = "Сравнение с теорией массового обслуживания\n";
    size_t row = 0;
    for (const TheoryComparisonBlock& b : blocks) {
        out += "\n" + b.title + "\n" + lineText(head);
        for (size_t i = 0; i < b.rows.size(); ++i) {
            out += lineText(cells[row++]);
        }
    }
    if (!theory.notes.empty()) {
        out += "\nНе учтено теорией:\n";
        for (const std::string& note : theory.notes) {
            out += "  " + note + "\n";
        }
    }
    return out;
}

Json TheoryDocument(const TheoryResult& theory, const std::vector<TheoryComparisonBlock>& blocks) {
    Json j;
    j["stations"] = Json::array();
    size_t b = 0;
    for (const TheoryStation& s : theory.stations) {
        Json station;
        station["title"] = s.title;
        station["formula"] = s.formula;
        station["arrivalRate"] = s.arrivalRate;
        station["offeredLoad"] = s.offeredLoad;
        station["stable"] = s.stable;
        station["rows"] =
            s.stable && b < blocks.size() ? RowsJson(blocks[b++].rows) : Json::array();
        j["stations"].push_back(station);
    }
    j["model"] =
        !theory.modelRows.empty() && b < blocks.size() ? RowsJson(blocks[b].rows) : Json::array();
    j["notes"] = theory.notes;
    return j;
}

std::string NoTheoryMessage(const TheoryResult& theory) {
    std::string text = "В модели нет частей, которые теория массового обслуживания решает точно.\n";
    for (const std::string& note : theory.notes) {
        text += "  " + note + "\n";
    }
    return text;
}

namespace {

const SummaryEntry* FindEntry(const ReplicationSummary& summary, uint8_t object, uint8_t code,
                              const std::string& requestType) {
    for (const SummarySection& section : summary.sections) {
        for (const SummaryEntry& e : section.entries) {
            if (e.object == object && e.code == code && e.requestType == requestType) {
                return &e;
            }
        }
    }
    return nullptr;
}

// The values of a row over the replications, or none.
std::vector<double> RowValues(const TheoryRow& row, const CQueuingSystem& model,
                              const ReplicationSummary& summary) {
    const std::string type =
        row.requestType == kNone ? "" : model.RequestType(row.requestType)->name;
    auto ratio = [](const SummaryEntry* part, const SummaryEntry* whole, bool complement) {
        std::vector<double> values;
        if (part == nullptr || whole == nullptr || part->values.size() != whole->values.size()) {
            return values;
        }
        for (size_t r = 0; r < part->values.size(); ++r) {
            if (!(whole->values[r] > 0)) {
                return std::vector<double>();
            }
            const double share = part->values[r] / whole->values[r];
            values.push_back(complement ? 1.0 - share : share);
        }
        return values;
    };
    switch (row.source) {
    case TheorySource::None:
        return {};
    case TheorySource::Indicator: {
        if (const SummaryEntry* e = FindEntry(summary, row.object, row.indicator, type)) {
            return e->values;
        }
        // The report leaves out the wait of those who waited; it is built of three it has.
        const SummaryEntry* wait = FindEntry(summary, row.object, icMeanWaitTime, type);
        const SummaryEntry* in = FindEntry(summary, row.object, icArrivals, type);
        const SummaryEntry* zero = FindEntry(summary, row.object, icZeroWaitCount, type);
        if (row.indicator != icMeanWaitOfWaiters || wait == nullptr || in == nullptr ||
            zero == nullptr || wait->values.size() != in->values.size() ||
            zero->values.size() != in->values.size()) {
            return {};
        }
        std::vector<double> values;
        for (size_t r = 0; r < in->values.size(); ++r) {
            const double waited = in->values[r] - zero->values[r];
            values.push_back(waited > 0 ? wait->values[r] * in->values[r] / waited : 0.0);
        }
        return values;
    }
    case TheorySource::WaitProbability:
        return ratio(FindEntry(summary, row.object, icZeroWaitCount, type),
                     FindEntry(summary, row.object, icArrivals, type), true);
    case TheorySource::RefusalShare: {
        const CQSObject* refusal = model.RefusalDispose();
        if (refusal == nullptr) {
            return {};
        }
        return ratio(FindEntry(summary, refusal->index, icArrivals, ""),
                     FindEntry(summary, kNone, icArrivals, ""), false);
    }
    }
    return {};
}

} // namespace

void AttachReplications(std::vector<TheoryComparisonBlock>& blocks, const CQueuingSystem& model,
                        const ReplicationSummary& summary) {
    for (TheoryComparisonBlock& b : blocks) {
        for (TheoryComparisonRow& r : b.rows) {
            const std::vector<double> values = RowValues(r.row, model, summary);
            if (values.size() < 2) {
                continue;
            }
            const SampleSummary s = Summarize(values, summary.confidence);
            r.simulated = s.mean;
            r.halfWidth = s.halfWidth;
            r.relative.reset();
            if (std::fabs(r.theory) > 1e-12) {
                r.relative = (s.mean - r.theory) / r.theory;
            }
        }
    }
}

std::string TheoryReplicationsText(const RunOptions& options,
                                   const std::vector<uint8_t>& modelBytes,
                                   const ReplicationSummary& summary) {
    std::unique_ptr<CQueuingSystem> model;
    std::unique_ptr<CQueuingSystem> copy;
    ReadModelBytes(modelBytes.data(), modelBytes.size(), model, copy);
    const TheoryResult theory = SolveTheory(*model);
    std::vector<TheoryComparisonBlock> blocks = CompareWithRun(theory, *model, nullptr);
    AttachReplications(blocks, *model, summary);
    if (options.json) {
        Json document = SummaryDocument(summary);
        document["theory"] = TheoryDocument(theory, blocks);
        return JsonText(document);
    }
    return TheoryTable(theory, blocks);
}
