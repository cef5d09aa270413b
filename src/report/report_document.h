// The report to hand in after a run or a study, as a document of headings, paragraphs, tables
// and pictures: the model with its scheme and settings, the conditions of the run, its
// indicators, histograms, one-factor experiment and the comparison with queueing theory. The
// same document is written as HTML and as PDF; this part knows nothing of either, nor of how the
// pictures are drawn, only what they show.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/histogram_bars.h"
#include "study/replications.h"

class CQueuingSystem;

// The parts of the report in their order; the user chooses which to write.
enum class ReportPart : uint8_t {
    Conditions,
    Scheme,
    Objects,
    Indicators,
    Histograms,
    Factor,
    Theory,
};
constexpr size_t kReportPartCount = 7;
using ReportParts = std::bitset<kReportPartCount>;

// Every part.
inline ReportParts AllReportParts() {
    return ReportParts().set();
}
// The part's heading, which is also its name in the report dialog.
std::string ReportPartTitle(ReportPart part);
// The part's name in the HTML (its section's id).
std::string ReportPartId(ReportPart part);

// What a report is made of. The pointers are not owned.
struct ReportSubject {
    // The model: its name, description, objects, scheme and one-factor experiment.
    const CQueuingSystem* model = nullptr;
    // The results of the last run (the experiment copy); null when there was none.
    const CQueuingSystem* results = nullptr;
    // The last run was a study: its replications (then results is null).
    const ReplicationResult* study = nullptr;
    const FactorReplicationResult* factorStudy = nullptr;
    // The stream a single run of smo-run started from; none for the program, whose runs go on
    // from its start state one after another.
    std::optional<uint64_t> stream;
    uint64_t streamLength = kDefaultStreamLength;
    RandomGenerator generator = RandomGenerator::Lcg;
    std::optional<float> warmup;
    uint32_t runs = 1;
    // The runs kept their time and sums in double (smo-run --double-time).
    bool doubleTime = false;
    // The laws tested against histograms of the results.
    std::vector<HistogramFit> fits;
    // When the report was made, as it is to be printed.
    std::string date;
};

// Whether a part has something to show for the subject; a part without is left out.
bool ReportPartApplies(const ReportSubject& subject, ReportPart part);

// A table; its head is repeated on every page it runs over.
struct ReportTable {
    struct Row {
        std::vector<std::string> cells;
        // One cell across the whole row, a heading inside the table.
        bool group = false;
    };
    std::vector<std::string> head;
    std::vector<Row> rows;
    // The first columns hold names (left-aligned), the others values (right-aligned).
    size_t textColumns = 1;
};

// The data of one histogram's chart.
struct HistogramChartData {
    std::string title;
    std::vector<double> heights;
    std::vector<std::string> labels;
    std::vector<double> expected; // of the tested law; empty without one
};

// The data of one chart of the one-factor experiment: at most three responses.
struct FactorChartData {
    struct Curve {
        std::string name;
        std::vector<std::pair<double, double>> points; // factor value, response value
        // After a study: the half-width of each point's confidence interval; empty otherwise.
        std::vector<double> halfWidths;
    };
    std::string factorCaption;
    bool wholeFactor = false; // a number of devices or places, ticked at whole values
    std::vector<Curve> curves;
};

struct ReportPicture {
    enum class Kind { Scheme, Histogram, Factor };
    Kind kind = Kind::Scheme;
    size_t index = 0; // into the document's histograms or factorCharts
};

struct ReportBlock {
    enum class Kind { Heading, Paragraph, Table, Picture };
    Kind kind = Kind::Paragraph;
    // Heading: 1 for a part (then part is set), 2 for a group or an item inside it.
    int level = 1;
    std::optional<ReportPart> part;
    // Heading and Paragraph; a paragraph's lines are separated by "\n".
    std::string text;
    // Paragraph: what it is, for the document's styles ("model", "description", "date",
    // "note"); may be empty.
    std::string role;
    ReportTable table;
    ReportPicture picture;
};

struct ReportDocument {
    std::string title;
    std::vector<ReportBlock> blocks;
    std::vector<HistogramChartData> histograms;
    std::vector<FactorChartData> factorCharts;
};

// The document of the chosen parts that apply to the subject. Values are written as the program
// writes them everywhere (FormatValue).
ReportDocument BuildReport(const ReportSubject& subject, ReportParts parts);
