/*
 * Turns the experiment settings of a model into a byte vector, so that comparing two plans is
 * comparing two vectors. ExperimentPlan writes the model-wide settings first, then the request
 * types and the objects in index order, while the helpers reduce a histogram to its bounds and
 * number of intervals. The bytes carry no names or tags, so the two sides of a comparison must
 * come from this same sequence of writes.
 */
#include "edit/experiment_plan.h"

#include "engine/queuing_system.h"
#include "stream/model_stream.h"

namespace {

void Bounds(ModelWriter& out, const CFDistribution* histogram) {
    const CFDistribution plain;
    const CFDistribution& h = histogram != nullptr ? *histogram : plain;
    out.Float(h.lower);
    out.Float(h.upper);
    out.Byte(h.intervals);
}

void Bounds(ModelWriter& out, const CIDistribution* histogram) {
    const CIDistribution plain;
    const CIDistribution& h = histogram != nullptr ? *histogram : plain;
    out.Int32(h.lower);
    out.Int32(h.upper);
    out.Byte(h.intervals);
}

// The count goes out first, so the lists {1}, {0, 1} cannot give the same bytes as {1, 0}, {1}.
// Flags are normalised: 1 and 255 both become 1.
void Flags(ModelWriter& out, const std::vector<uint8_t>& flags) {
    out.Uint32(uint32_t(flags.size()));
    for (uint8_t flag : flags) {
        out.Byte(flag != 0 ? 1 : 0);
    }
}

// The element type picks the float or the integer Bounds; an entry may be null.
template <typename Histogram>
void Entries(ModelWriter& out, const std::vector<std::unique_ptr<Histogram>>& histograms) {
    out.Uint32(uint32_t(histograms.size()));
    for (const auto& histogram : histograms) {
        Bounds(out, histogram.get());
    }
}

} // namespace

RecordBytes ExperimentPlan(const CQueuingSystem& model) {
    RecordBytes bytes;
    ModelWriter out(bytes);
    // Both limits are written whichever stop criterion is chosen, so changing the one not in force
    // also makes the plans differ.
    out.Byte(model.stopByTime);
    out.Float(model.timeLimit);
    out.Uint32(model.arrivalLimit);
    const FactorPlan& factor = model.factor;
    out.Byte(factor.object);
    out.Byte(factor.requestType);
    out.Byte(factor.parameter);
    out.Float(factor.start);
    out.Float(factor.step);
    out.Byte(factor.levels);
    out.Uint32(uint32_t(model.responses.items.size()));
    for (const auto& response : model.responses.items) {
        out.Byte(response->object);
        out.Byte(response->requestType);
        out.Byte(response->indicator);
    }
    // Bounds are written even when collecting is off, so they count as part of the plan either
    // way.
    out.Byte(model.collectCountHistogram);
    Bounds(out, &model.countHistogram);
    for (uint8_t t = 0; t < model.RequestTypeCount(); ++t) {
        out.Byte(model.RequestType(t)->collectCountHistogram);
        Bounds(out, &model.RequestType(t)->countHistogram);
    }
    for (uint8_t i = 0; i < model.ObjectCount(); ++i) {
        const CQSObject& object = *model.Object(i);
        switch (object.kind) {
        case okChannel: {
            const auto& channel = static_cast<const CChannel&>(object);
            out.Byte(channel.collectIdleHistogram);
            Bounds(out, &channel.idleHistogram);
            out.Byte(channel.collectServiceHistogram);
            Bounds(out, &channel.serviceHistogram);
            break;
        }
        case okQueue: {
            const auto& queue = static_cast<const CQueue&>(object);
            Flags(out, queue.waitHistOn);
            Entries(out, queue.waitHist);
            Flags(out, queue.lengthHistOn);
            Entries(out, queue.lengthHist);
            break;
        }
        case okDispose: {
            const auto& dispose = static_cast<const CDispose&>(object);
            Flags(out, dispose.lifeHistOn);
            Entries(out, dispose.lifeHist);
            break;
        }
        default:
            break;
        }
    }
    return bytes;
}
