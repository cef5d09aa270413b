// smo-run --fit: the program's laws fitted to a file of measured values, as a text table or JSON.
#pragma once

#include <ostream>
#include <string>

#include "analysis/law_fit.h"
#include "analysis/sample_data.h"
#include "cli/fit_options.h"
#include "cli/json_text.h"

struct RunOptions;

// Reads the file of options.fit, fits the laws and writes the table (with --json the document)
// to out. A file that cannot be read or holds no number ends with kExitFile, the message on err.
int FitSample(const RunOptions& options, std::ostream& out, std::ostream& err);

// What was read, the sample's statistics, the interval count and one line per law, best first,
// then the notes: which law was not fitted and why, where no chi-square test was possible, what
// the program does with a law. UTF-8, LF ends.
std::string FitTable(const FitOptions& options, const SampleData& data, const SampleFit& fit);

// The same as JSON: source, reading, summary, intervals, histogram and laws.
Json FitDocument(const FitOptions& options, const SampleData& data, const SampleFit& fit);
