/*
 * Turns a model into the plain data the indicator report is made of, lays out the report's lines
 * and writes them as text. ReportModelOf copies names, kinds and admitted types out of the live
 * model; ReportLayout makes one section per heading from that copy and the code tables below. A
 * line holds only indices and a code, so ReportText, ReportLineLabel, StudyIndicatorOf and
 * FindReportLine need the same ReportModel the layout was built from to turn it into names.
 */
#include "analysis/report_layout.h"

#include <array>

#include "analysis/application_data.h"
#include "engine/queuing_system.h"

namespace {

// The codes of each heading, in the report's order.
constexpr std::array kSystemCodes{icArrivals, icThroughput, icMeanInSystem, icMaxInSystem};
// A channel's section is laid out without request types, so each of these codes gives exactly one
// line.
constexpr std::array kChannelCodes{icArrivals, icMeanIdleTime, icMaxIdleTime, icMeanServiceTime,
                                   icUtilisation};
constexpr std::array kQueueCodes{icArrivals,     icZeroWaitCount,  icMeanQueueLength,
                                 icMeanWaitTime, icMaxQueueLength, icMaxWaitTime,
                                 icRefusalShare};
constexpr std::array kDisposeCodes{icArrivals, icMeanLifeTime, icMinLifeTime, icMaxLifeTime};

// The section's size follows from the table and the types: seven queue codes with two types give 7
// * (1 + 2) = 21 lines, with one type or none just 7. N is deduced from the table, so a table may
// grow without a change here.
template <size_t N>
ReportSection Section(std::string title, uint8_t object, const std::array<IndicatorCode, N>& codes,
                      const std::vector<uint8_t>& types) {
    ReportSection section;
    section.title = std::move(title);
    section.object = object;
    // A single type is the same as all of them together, so it gets no block of its own.
    section.byType = types.size() > 1;
    for (const IndicatorCode code : codes) {
        // The line for all types comes before the lines of the single types; ReportText takes it
        // as the start of a code's block.
        section.lines.push_back({object, code, kNone});
        if (section.byType) {
            for (const uint8_t type : types) {
                section.lines.push_back({object, code, type});
            }
        }
    }
    return section;
}

} // namespace

// Objects and request types keep the model's order, and generators stay in the list too, so a
// position in these vectors is the model's own index. The lines of the layout depend on that.
ReportModel ReportModelOf(const CQueuingSystem& model) {
    ReportModel report;
    report.name = model.name;
    for (uint8_t t = 0; t < model.RequestTypeCount(); ++t) {
        report.requestTypes.push_back(model.RequestType(t)->name);
    }
    if (model.RefusalDispose() != nullptr) {
        report.refusalDispose = model.RefusalDispose()->name;
    }
    for (uint8_t i = 0; i < model.ObjectCount(); ++i) {
        const CQSObject& object = *model.Object(i);
        ReportModel::Object entry{object.name, ObjectKind(object.kind), {}};
        if (object.kind == okQueue) {
            // The cast relies on the kind tested just above. The loop stops at the shorter of the
            // two lengths, so a type past the end of the queue's list counts as not admitted.
            const auto& admitted = static_cast<const CQueue&>(object).admitted;
            for (uint8_t t = 0; t < model.RequestTypeCount() && t < admitted.size(); ++t) {
                if (admitted[t] != 0) {
                    entry.admitted.push_back(t);
                }
            }
        }
        report.objects.push_back(std::move(entry));
    }
    return report;
}

// A queue is split by the types it admits, the whole model and a dispose by all types, a channel
// not at all.
std::vector<ReportSection> ReportLayout(const ReportModel& model) {
    std::vector<uint8_t> allTypes;
    for (size_t t = 0; t < model.requestTypes.size(); ++t) {
        allTypes.push_back(uint8_t(t));
    }
    std::vector<ReportSection> sections;
    sections.push_back(Section("Общесистемные показатели.", kNone, kSystemCodes, allTypes));
    for (size_t i = 0; i < model.objects.size(); ++i) {
        const ReportModel::Object& object = model.objects[i];
        // The index counts generators as well, although they get no section; counting only the
        // objects shown would make later lines point at the wrong object.
        const auto index = uint8_t(i);
        switch (object.kind) {
        case okChannel:
            sections.push_back(Section(object.name + " (канал)", index, kChannelCodes, {}));
            break;
        case okQueue:
            sections.push_back(
                Section(object.name + " (накопитель)", index, kQueueCodes, object.admitted));
            break;
        case okDispose:
            sections.push_back(Section(object.name + " (сток)", index, kDisposeCodes, allTypes));
            break;
        case okGenerator:
            break;
        }
    }
    return sections;
}

// The index runs on from section to section and is not reset, so the caller can keep its values in
// one flat list in layout order: if the first section has 4 lines, the second starts at index 4.
// Each line asks for its value exactly once, in that order.
std::string ReportText(const ReportModel& model, const std::vector<ReportSection>& sections,
                       const std::function<std::string(size_t index, const ReportLine&)>& value) {
    std::string text;
    size_t index = 0;
    for (const ReportSection& section : sections) {
        text += section.title + "\n\n";
        for (size_t i = 0; i < section.lines.size(); ++i, ++index) {
            const ReportLine& line = section.lines[i];
            const std::string written = value(index, line);
            if (!section.byType) {
                text += "\t" + IndicatorName(line.code) + ":\t" + written + "\n";
            } else if (line.requestType == kNone) {
                // Each code's block ends with an empty line.
                if (i > 0) {
                    text += "\n";
                }
                // This line opens the block of a code: it writes the indicator's name once, and
                // the lines of the single types that follow write only the type's name.
                text += "\t" + IndicatorName(line.code) + ", по типам заявок:\n";
                text += "\t\tвсе типы заявок:\t" + written + "\n";
            } else {
                text += "\t\t" + model.requestTypes[line.requestType] + ":\t" + written + "\n";
            }
        }
        // Ends the section, and with it the last code's block, which has no following block to
        // write its empty line.
        text += "\n";
    }
    return text;
}

// The indices are used as they are, so the line must come from a layout of this very model; kNone
// is tested first because it is not a position in the lists.
std::string ReportLineLabel(const ReportModel& model, const ReportLine& line) {
    std::string label =
        IndicatorName(line.code) + " (" +
        (line.object == kNone ? std::string("СМО") : model.objects[line.object].name);
    if (line.requestType != kNone) {
        label += ", " + model.requestTypes[line.requestType];
    }
    return label + ")";
}

// For the whole model or for all types together the name keeps its default value, which is how the
// two cases stay apart from a named object or type.
StudyIndicator StudyIndicatorOf(const ReportModel& model, const ReportLine& line) {
    StudyIndicator indicator;
    if (line.object != kNone) {
        indicator.object = model.objects[line.object].name;
    }
    indicator.code = line.code;
    if (line.requestType != kNone) {
        indicator.requestType = model.requestTypes[line.requestType];
    }
    return indicator;
}

// Each line is turned into names and compared with the wanted ones, so a stored indicator is still
// found after objects have changed their places in the model. When several lines have equal names,
// the first in layout order is returned.
std::optional<ReportLine> FindReportLine(const ReportModel& model,
                                         const std::vector<ReportSection>& layout,
                                         const StudyIndicator& indicator) {
    for (const ReportSection& section : layout) {
        for (const ReportLine& line : section.lines) {
            if (StudyIndicatorOf(model, line) == indicator) {
                return line;
            }
        }
    }
    return std::nullopt;
}
