// Independent replications: runs of one model on distinct random streams, in threads, and the
// summary of the indicators of the report over them. --merge builds the same summary from the
// JSON of single runs made elsewhere, so both ways give the same bytes.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/replication_stats.h"
#include "cli/json_text.h"

class CQueuingSystem;
struct RunOptions;

// The SHA-256 of the bytes as 64 lower-case hexadecimal digits, as sha256sum prints it.
std::string Sha256Hex(const std::vector<uint8_t>& bytes);

// What makes runs comparable, in the "run" member of their JSON: the model file's hash, the
// stream and its length, the stop criterion the runs used and the number of runs in a row.
Json RunConditions(const RunOptions& options, const CQueuingSystem& model,
                   const std::string& modelHash, uint64_t stream);
// Every indicator of the model's last run (IndicatorsDocument) with its conditions as "run".
Json RunDocument(const CQueuingSystem& model, Json conditions);

// One value the indicator report shows, with its values over the replications.
struct SummaryEntry {
    uint8_t object = 255;       // object index; 255 for the whole model
    std::string objectName;     // empty for the whole model
    uint8_t code = 0;           // indicator code
    std::string indicatorName;  // as the report names it
    std::string requestType;    // empty: all request types together
    std::vector<double> values; // one per replication, in stream order
    SampleSummary summary;
};

// The report's headings with their entries: either one line per code for all types together,
// or per code a block with all types together and each type.
struct SummarySection {
    std::string title;
    bool byType = false;
    std::vector<SummaryEntry> entries;
};

struct ReplicationSummary {
    Json model;                    // name, request types and refusal dispose of the runs' model
    Json conditions;               // the runs' shared conditions, without the stream
    std::vector<uint64_t> streams; // ascending
    double confidence = 0.95;
    std::vector<SummarySection> sections;
    // With a precision asked: the replications it took (or all there were), whether it was
    // reached, and the entry with the largest half-width relative to its mean.
    bool precisionAsked = false;
    double precision = 0.0;
    bool precisionReached = false;
    const SummaryEntry* decidingEntry = nullptr;
};

// The summary of single runs' documents (RunDocument) of one model, ordered by stream; the
// first n are taken (all when n is 0). Entries follow the indicator report.
ReplicationSummary SummarizeRuns(std::vector<Json> runs, double confidence, size_t n = 0);

// The summary as text, laid out as the indicator report with every value as
// mean ± half-width and the standard deviation, minimum and maximum. UTF-8, LF ends.
std::string SummaryText(const ReplicationSummary& summary);
// The summary as JSON, with every replication's values.
Json SummaryDocument(const ReplicationSummary& summary);

// smo-run --replications on the model of modelBytes, already read and checked once; writes the
// summary (or the factor CSV) to out. Returns the exit status.
int RunReplications(const RunOptions& options, const std::vector<uint8_t>& modelBytes,
                    std::ostream& out, std::ostream& err);

// smo-run --merge: reads the single runs' JSON of the files, checks that they come from one
// model under the same conditions and from distinct streams, writes the summary.
int MergeRuns(const RunOptions& options, std::ostream& out, std::ostream& err);
