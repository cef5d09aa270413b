// Histogram records of model files: bounds, number of intervals, count, width, and the
// per-interval array when it exists. No tags inside.
#pragma once

#include "stat/random_stat.h"

class ModelWriter;
class ModelReader;

void WriteHistogram(ModelWriter& out, const CFDistribution& histogram);
void WriteHistogram(ModelWriter& out, const CIDistribution& histogram);
// Fill a histogram from its record; false on a short read or a bad array flag.
bool ReadHistogram(ModelReader& in, CFDistribution& histogram);
bool ReadHistogram(ModelReader& in, CIDistribution& histogram);
