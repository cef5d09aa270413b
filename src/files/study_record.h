// The record of the experiment window's study settings that a model file keeps after its end
// ("ENDF"): a reader of the model file's records stops at the end and never sees it, and a file
// without it is the file as it always was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/study_settings.h"

class ModelWriter;

// Appends "STDY", the length of what follows and the settings. Nothing for default settings, so
// a model without a study keeps its file byte for byte.
void WriteStudyRecord(ModelWriter& out, const StudySettings& settings);

// The settings of the bytes after the end of a model file: the defaults for no bytes, for bytes
// that are no such record, and for a record with a value out of its range, so that a damaged
// tail never keeps a model from opening. A record of a later version may hold more after the
// fields read here; they are skipped.
StudySettings ReadStudyRecord(const uint8_t* data, size_t size);
