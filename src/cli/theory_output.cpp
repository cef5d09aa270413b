/*
 * Shows how simulated figures compare with queueing theory, as an aligned text table or as JSON.
 * Both forms take the solved theory and a list of comparison blocks, and both depend on the order
 * of those blocks. TheoryReplicationsText covers the whole path for replications: it reads the
 * model, solves it, builds the blocks, attaches the replications' results and then picks the form.
 */
#include "cli/theory_output.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "analysis/application_data.h"
#include "cli/run_options.h"
#include "cli/summary_output.h"
#include "engine/queuing_system.h"
#include "files/model_file.h"
#include "study/theory_replications.h"

namespace {

// Characters, not bytes: the captions are Cyrillic UTF-8.
size_t Width(const std::string& text) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are skipped: "Да" has four bytes
    // but a width of 2.
    return size_t(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string Padded(const std::string& text, size_t width) {
    // The sizes are unsigned, so a text wider than the column would wrap to a huge count without
    // the comparison.
    return text + std::string(width > Width(text) ? width - Width(text) : 0, ' ');
}

// JSON has no infinity or NaN, so these become null just as a missing value does.
Json Optional(const std::optional<double>& value) {
    return value && std::isfinite(*value) ? Json(*value) : Json(nullptr);
}

Json RowsJson(const std::vector<TheoryComparisonRow>& rows) {
    Json out = Json::array();
    for (const TheoryComparisonRow& r : rows) {
        Json j;
        j["object"] = r.object;
        j["indicator"] = r.indicator;
        // Only rows that come from a report indicator carry a code; other rows lack the key.
        if (r.row.source == TheorySource::Indicator) {
            j["code"] = uint8_t(r.row.indicator);
        }
        j["simulated"] = Optional(r.simulated);
        j["theory"] = r.theory;
        j["relative"] = Optional(r.relative);
        // The half-width and the verdict appear together or not at all. TheoryInside() is
        // dereferenced unchecked, so it has to hold a value whenever halfWidth does.
        if (r.halfWidth) {
            j["halfWidth"] = *r.halfWidth;
            j["theoryInside"] = *r.TheoryInside();
        }
        out.push_back(j);
    }
    return out;
}

} // namespace

// Works in two passes: the first makes all cells and finds the column widths, the second prints.
// Widths are shared by all blocks, so the columns line up from one block to the next.
std::string TheoryTable(const TheoryResult& theory,
                        const std::vector<TheoryComparisonBlock>& blocks) {
    const bool intervals = HasIntervals(blocks);
    const std::vector<std::string> head = TheoryTableHead(intervals);
    std::vector<std::vector<std::string>> cells;
    std::vector<size_t> width(head.size(), 0);
    for (size_t k = 0; k < head.size(); ++k) {
        width[k] = Width(head[k]);
    }
    for (const TheoryComparisonBlock& b : blocks) {
        for (const TheoryComparisonRow& r : b.rows) {
            std::vector<std::string> line = TheoryRowCells(r, intervals);
            for (size_t k = 0; k < line.size(); ++k) {
                // width has one entry per heading, so TheoryRowCells must not return more cells
                // than TheoryTableHead does for the same intervals flag.
                width[k] = std::max(width[k], Width(line[k]));
            }
            cells.push_back(std::move(line));
        }
    }
    auto lineText = [&](const std::vector<std::string>& line) {
        std::string text = " ";
        for (size_t k = 0; k < line.size(); ++k) {
            // The last cell is not padded, which avoids trailing spaces.
            text += " " + (k + 1 < line.size() ? Padded(line[k], width[k]) : line[k]);
        }
        return text + "\n";
    };
    std::string out = "Сравнение с теорией массового обслуживания\n";
    // Runs on through all blocks, because cells is one flat list. The loops below must visit the
    // rows in the order of the first pass.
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
    // Blocks carry no link to their station and are matched by position: each stable station takes
    // the next one, an unstable station takes none. With stations stable, unstable, stable and
    // model rows present, blocks 0 and 1 go to the first and third stations and block 2 to the
    // model.
    size_t b = 0;
    for (const TheoryStation& s : theory.stations) {
        Json station;
        station["title"] = s.title;
        station["formula"] = s.formula;
        station["arrivalRate"] = s.arrivalRate;
        station["offeredLoad"] = s.offeredLoad;
        station["stable"] = s.stable;
        // b advances only when a block is taken; advancing it for an unstable station would shift
        // every later match.
        station["rows"] =
            s.stable && b < blocks.size() ? RowsJson(blocks[b++].rows) : Json::array();
        j["stations"].push_back(station);
    }
    // By now b has passed the stations' blocks, so the model's rows must come right after them in
    // the list.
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

std::string TheoryReplicationsText(const RunOptions& options,
                                   const std::vector<uint8_t>& modelBytes,
                                   const ReplicationResult& result, const std::string& modelHash) {
    std::unique_ptr<CQueuingSystem> model;
    std::unique_ptr<CQueuingSystem> copy;
    // The model is read afresh from its bytes and not run here.
    ReadModelBytes(modelBytes.data(), modelBytes.size(), model, copy);
    const TheoryResult theory = SolveTheory(*model);
    std::vector<TheoryComparisonBlock> blocks = CompareWithRun(theory, *model, nullptr);
    // Has to come after the blocks are built and before either form is written, since both print
    // what the blocks then hold.
    AttachReplications(blocks, *model, result);
    if (options.json) {
        Json document = SummaryDocument(result, modelHash);
        // In JSON the comparison becomes one more member of the full summary, while the text form
        // returns the table alone.
        document["theory"] = TheoryDocument(theory, blocks);
        return JsonText(document);
    }
    return TheoryTable(theory, blocks);
}
