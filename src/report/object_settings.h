// The settings of a model's objects as the report lists them: per object its kind, its laws with
// their parameters, devices, limits, selection rules and where its requests go.
#pragma once

#include "report/report_document.h"

class CQueuingSystem;

// One row per object in model order: name, kind, settings (one per line), receivers.
ReportTable ObjectSettingsTable(const CQueuingSystem& model);
