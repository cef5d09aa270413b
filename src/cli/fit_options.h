// The options of smo-run --fit: fitting the laws to a file of measured values.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "analysis/sample_data.h"

struct FitOptions {
    std::string path; // --fit FILE ("-": standard input); empty when not fitting
    uint32_t column = 1;
    std::optional<int> intervals; // none: Sturges' rule
    DecimalMark decimal = DecimalMark::Auto;
};

// --fit, --column, --intervals and --decimal, each of which takes a value.
bool IsFitOption(const std::string& name);
// Takes one of them into fit; false with the message (without the option's name) otherwise.
bool ParseFitOption(const std::string& name, const std::string& value, FitOptions& fit,
                    std::string& error);
// The message when the options seen do not go together with --fit (or --fit's own options come
// without it); empty when they do. modelSeen: a model file was named too.
std::string FitOptionsConflict(const FitOptions& fit, const std::set<std::string>& seen,
                               bool modelSeen);
