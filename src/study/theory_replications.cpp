/*
 * Replaces the simulated side of a theory comparison with statistics over replications. Each row
 * is first rebuilt as one value per replication from the result's series, and those values are
 * then summarized into a mean and half-width. Shares and quotients are formed inside each
 * replication before averaging, so the interval reflects their own spread. Rows are updated in
 * place, and those with fewer than two values stay as they were.
 */
#include "study/theory_replications.h"

#include <cmath>

#include "engine/indicator_codes.h"
#include "engine/queuing_system.h"

namespace {

// Needs an exact match of object, code and request type; null when the result has no such line.
// The pointer leads into result.series and lasts only as long as that vector is unchanged.
const IndicatorSeries* FindSeries(const ReplicationResult& result, uint8_t object,
                                  IndicatorCode code, uint8_t requestType) {
    for (const IndicatorSeries& series : result.series) {
        if (series.line == ReportLine{object, code, requestType}) {
            return &series;
        }
    }
    return nullptr;
}

// The values of a row over the replications, or none.
std::vector<double> RowValues(const TheoryRow& row, const CQueuingSystem& model,
                              const ReplicationResult& result) {
    auto ratio = [](const IndicatorSeries* part, const IndicatorSeries* whole, bool complement) {
        std::vector<double> values;
        if (part == nullptr || whole == nullptr || part->values.size() != whole->values.size()) {
            return values;
        }
        for (size_t r = 0; r < part->values.size(); ++r) {
            // Written as a negation so that NaN, which a series holds for a non-finite value, is
            // caught along with zero. One such replication empties the whole row, so a mean never
            // rests on a subset of the runs.
            if (!(whole->values[r] > 0)) {
                return std::vector<double>();
            }
            const double share = part->values[r] / whole->values[r];
            // With 30 zero waits among 120 arrivals the share is 0.25 and its complement, the part
            // that waited, 0.75.
            values.push_back(complement ? 1.0 - share : share);
        }
        return values;
    };
    const uint8_t type = row.requestType;
    switch (row.source) {
    case TheorySource::None:
        return {};
    case TheorySource::Indicator: {
        if (const IndicatorSeries* s = FindSeries(result, row.object, row.indicator, type)) {
            return s->values;
        }
        // The report leaves out the wait of those who waited; it is built of three it has.
        const IndicatorSeries* wait = FindSeries(result, row.object, icMeanWaitTime, type);
        const IndicatorSeries* in = FindSeries(result, row.object, icArrivals, type);
        const IndicatorSeries* zero = FindSeries(result, row.object, icZeroWaitCount, type);
        // Both sizes are compared with that of the arrivals, so one index is valid in all three
        // series below.
        if (row.indicator != icMeanWaitOfWaiters || wait == nullptr || in == nullptr ||
            zero == nullptr || wait->values.size() != in->values.size() ||
            zero->values.size() != in->values.size()) {
            return {};
        }
        std::vector<double> values;
        for (size_t r = 0; r < in->values.size(); ++r) {
            const double waited = in->values[r] - zero->values[r];
            // Mean wait times arrivals is the total wait, here spread over those who waited: a
            // mean of 2 over 100 arrivals, 60 of them with no wait, gives 200 / 40 = 5. A
            // replication where nobody waited counts as 0.
            values.push_back(waited > 0 ? wait->values[r] * in->values[r] / waited : 0.0);
        }
        return values;
    }
    case TheorySource::WaitProbability:
        return ratio(FindSeries(result, row.object, icZeroWaitCount, type),
                     FindSeries(result, row.object, icArrivals, type), true);
    case TheorySource::RefusalShare: {
        const CQSObject* refusal = model.RefusalDispose();
        if (refusal == nullptr) {
            return {};
        }
        // Arrivals at the refusal object are divided by the arrivals of the model as a whole.
        return ratio(FindSeries(result, refusal->index, icArrivals, kNone),
                     FindSeries(result, kNone, icArrivals, kNone), false);
    }
    }
    return {};
}

} // namespace

void AttachReplications(std::vector<TheoryComparisonBlock>& blocks, const CQueuingSystem& model,
                        const ReplicationResult& result) {
    for (TheoryComparisonBlock& b : blocks) {
        for (TheoryComparisonRow& r : b.rows) {
            const std::vector<double> values = RowValues(r.row, model, result);
            // A spread needs at least two values; with fewer, the row keeps what it had.
            if (values.size() < 2) {
                continue;
            }
            const SampleSummary s = Summarize(values, result.confidence);
            r.simulated = s.mean;
            r.halfWidth = s.halfWidth;
            // Cleared first, so that a deviation worked out for the earlier simulated value cannot
            // remain beside the new mean when theory is practically zero.
            r.relative.reset();
            if (std::fabs(r.theory) > 1e-12) {
                // The sign is kept: a mean of 2.1 against a theory of 2.0 gives 0.05, and 1.9
                // gives -0.05.
                r.relative = (s.mean - r.theory) / r.theory;
            }
        }
    }
}
