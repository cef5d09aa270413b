// Pieces shared by the records of the model classes: per-type and per-entry arrays and laws that
// a run can use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "stat/random_stat.h"

class ModelWriter;
class ModelReader;

// Arrays of a record always hold exactly n entries in the file: a shorter array in memory is
// padded with fill, a longer one cut, so the file never goes out of step with its tags.
void WriteBytes(ModelWriter& out, const std::vector<uint8_t>& values, size_t n, uint8_t fill);
void WriteLaws(ModelWriter& out, const std::vector<DLaw>& laws, size_t n);

// A tagged per-entry array of results, written only while it has exactly `entries` entries.
void WriteResult(ModelWriter& out, std::string_view tag, const std::vector<uint32_t>& values,
                 size_t entries);
void WriteResult(ModelWriter& out, std::string_view tag, const std::vector<float>& values,
                 size_t entries);
// Reads an optional tagged array of `entries` numbers; it stays empty when the tag is absent.
bool ReadResult(ModelReader& in, std::string_view tag, std::vector<uint32_t>& values,
                size_t entries);
bool ReadResult(ModelReader& in, std::string_view tag, std::vector<float>& values, size_t entries);

// Whether a run can draw from the law: a known kind, finite parameters and the bounds the law
// dialog guarantees (times that run backwards or stand on NaN would never end a run).
bool LawUsable(const DLaw& law);
// A law block that must pass LawUsable.
bool ReadUsableLaw(ModelReader& in, DLaw& law);
bool ReadUsableLaws(ModelReader& in, std::vector<DLaw>& laws, size_t n);
// A float that must be finite.
bool ReadFinite(ModelReader& in, float& value);
