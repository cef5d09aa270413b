// The layout of the indicator report, defined once: which indicators it shows for the whole
// model and for each kind of object, in which order and for which request types. The report
// itself, the summary of replications and the merge of single runs all follow it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/indicator_codes.h"
#include "engine/qs_object.h"
#include "engine/study_settings.h"

class CQueuingSystem;

// What the layout is made of, with the names the report writes: the model's request types and,
// per object in model order, its name, its kind and, for a queue, the request types it admits.
// The model's name and refusal dispose come along for the documents that name them.
struct ReportModel {
    struct Object {
        std::string name;
        ObjectKind kind = okGenerator;
        std::vector<uint8_t> admitted; // ascending type indices; a queue's only
    };
    std::string name;
    std::vector<std::string> requestTypes;
    std::optional<std::string> refusalDispose;
    std::vector<Object> objects;
};

ReportModel ReportModelOf(const CQueuingSystem& model);

// One value the report shows.
struct ReportLine {
    uint8_t object = kNone; // kNone: the whole model
    IndicatorCode code = icArrivals;
    uint8_t requestType = kNone; // kNone: all request types together

    bool operator==(const ReportLine&) const = default;
};

// A heading of the report with its lines: one line per code for all request types together, or
// (byType) per code a block of all types together followed by each type.
struct ReportSection {
    std::string title; // "Общесистемные показатели." or the object's name and kind
    uint8_t object = kNone;
    bool byType = false;
    std::vector<ReportLine> lines;
};

// The report's headings for the model: the whole model's, then each channel, queue and dispose.
std::vector<ReportSection> ReportLayout(const ReportModel& model);

// The report's text over the layout with every line's value written by `value`, which gets the
// line's index counted through all sections. UTF-8 with "\n" ends.
std::string ReportText(const ReportModel& model, const std::vector<ReportSection>& sections,
                       const std::function<std::string(size_t index, const ReportLine&)>& value);

// "Indicator (object)" or "Indicator (object, type)", "СМО" for the whole model.
std::string ReportLineLabel(const ReportModel& model, const ReportLine& line);

// A line by names, as the study settings keep it, and back: the line of the layout the names
// give, none when the model has no such object, type or line.
StudyIndicator StudyIndicatorOf(const ReportModel& model, const ReportLine& line);
std::optional<ReportLine> FindReportLine(const ReportModel& model,
                                         const std::vector<ReportSection>& layout,
                                         const StudyIndicator& indicator);
