// smo-run's independent replications and --merge: the study layer's plan made of the options,
// its result written as the summary text, JSON or factor CSV, and its endings told on standard
// error and returned as exit statuses. --merge reads the JSON of single runs made elsewhere into
// the same typed result, so both ways give the same bytes.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "cli/json_text.h"

class CQueuingSystem;
struct RunOptions;

// The SHA-256 of the bytes as 64 lower-case hexadecimal digits, as sha256sum prints it.
std::string Sha256Hex(const std::vector<uint8_t>& bytes);

// Every indicator of the model's last run (IndicatorsDocument) with the conditions of its run
// on the stream (ConditionsDocument) as "run".
Json RunDocument(const CQueuingSystem& model, const RunOptions& options,
                 const std::string& modelHash, uint64_t stream);

// smo-run --replications on the model of modelBytes, already read and checked once as model;
// writes the summary (or the factor CSV) to out and --report by report. Returns the exit status.
int RunReplications(const RunOptions& options, const std::vector<uint8_t>& modelBytes,
                    std::ostream& out, std::ostream& err, const CQueuingSystem& model,
                    const ReportWriter& report);

// smo-run --merge: reads the single runs' JSON of the files, checks that they come from one
// model under the same conditions and from distinct streams, writes the summary.
int MergeRuns(const RunOptions& options, std::ostream& out, std::ostream& err);
