/*
 * Words what the user is told before and after a run, and works out the figures behind those
 * texts. NoArrivalsMessage and TimeLimitRefusal look at the model's settings; the others mostly
 * read the state that the last run left in the model, so they belong after it. Calculation and
 * wording are kept apart: PrecisionWarning builds on PrecisionLossTime and SmallestMeanTime,
 * NonFiniteWarning on NonFiniteIndicators. The model is only read, and an empty text or optional
 * means there is nothing to report.
 */
#include "analysis/run_checks.h"

#include <cmath>
#include <limits>

#include "analysis/application_data.h"
#include "engine/indicator_codes.h"
#include "engine/queuing_system.h"

namespace {

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// The empty text marks the first name. A quoted name has at least its two quotes, so the commas
// come out right even when a name is empty.
std::string JoinQuoted(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + Quoted(name);
    return text;
}

// Gives the mean only when it is positive and finite. A law kind not listed here keeps the mean at
// 0 and so gives none.
std::optional<double> MeanOf(const DLaw& law) {
    double mean = 0.0;
    switch (law.kind) {
    case lkDeterministic:
    case lkNormal:
        mean = law.p1;
        break;
    case lkUniform:
        // The sum is formed in double, so two large floats do not overflow before the halving.
        mean = (double(law.p1) + double(law.p2)) / 2.0;
        break;
    case lkExponential:
        // The exponential law holds a rate, not a mean: p1 = 0.5 gives a mean of 2. A rate of 0 or
        // less is kept away from the division.
        mean = law.p1 > 0.0f ? 1.0 / double(law.p1) : 0.0;
        break;
    default:
        break;
    }
    // Written as a negated comparison so that a NaN mean, which compares false with everything, is
    // turned away as well.
    if (!(mean > 0.0) || !std::isfinite(mean))
        return std::nullopt;
    return mean;
}

// The step of a 32-bit float at x: the distance to the next larger one.
double FloatStep(float x) {
    // The step grows with x: it is 2^-23 at 1 and 2 at 2^24 = 16777216. At the largest float the
    // next value is infinity, and so is the step.
    return double(std::nextafter(x, std::numeric_limits<float>::infinity())) - double(x);
}

} // namespace

// Lists the names in model order. The kind is tested first because the cast to CGenerator holds
// for generators only.
std::vector<std::string> BarrenGenerators(const CQueuingSystem& model) {
    std::vector<std::string> names;
    for (uint8_t i = 0; i < model.ObjectCount(); ++i) {
        const CQSObject& object = *model.Object(i);
        if (object.kind == okGenerator &&
            !GeneratorCanCreate(static_cast<const CGenerator&>(object)))
            names.push_back(object.name);
    }
    return names;
}

// A run by time ends on its own even without requests, so only a run by count is refused.
std::string NoArrivalsMessage(const CQueuingSystem& model) {
    if (model.stopByTime || RequestsCanArrive(model))
        return {};
    const std::vector<std::string> names = BarrenGenerators(model);
    const std::string end = "Прогон до заданного числа поступивших заявок никогда не закончится.";
    // No request can arrive and yet no generator is to blame, so the model has no generator at
    // all.
    if (names.empty())
        return "В модели нет генератора, который создавал бы заявки.\n" + end;
    // Russian needs the singular or the plural in both the noun and the verb.
    const std::string who = names.size() == 1 ? "Генератор " + JoinQuoted(names) + " не может"
                                              : "Генераторы " + JoinQuoted(names) + " не могут";
    return who +
           " создать ни одной заявки:\nчисло заявок за событие всегда меньше 0.5 или не задан "
           "состав заявок.\n" +
           end;
}

// The place, the experiment's level and the fullest object are worded first, because several
// endings share them; the switch then picks the sentence for the reason the run ended.
std::string RunEndMessage(const CQueuingSystem& model) {
    const std::string where = "на модельном времени " + FormatValue(model.now) + " после " +
                              std::to_string(model.entered) + " поступивших заявок";
    // Levels count from 0 in the model and from 1 in the text: RunLevel 2 of 5 levels is written
    // as level 3 of 5. Outside an experiment the part is empty.
    const std::string level = model.factorRun
                                  ? " на уровне " + std::to_string(int(model.RunLevel()) + 1) +
                                        " из " + std::to_string(int(model.GetFactor().levels))
                                  : std::string();
    // An index not below ObjectCount means there is no such object, and the sentence is left out.
    // The same convention holds for CountedObject and FirstCycleCut.
    const std::string fullest = model.FullestObject() < model.ObjectCount()
                                    ? " Больше всего их в объекте " +
                                          Quoted(model.Object(model.FullestObject())->name) + "."
                                    : std::string();
    switch (model.LastRunEnd()) {
    case rnInterrupted:
        return (model.factorRun ? "Эксперимент прерван" + level + ", прогон прерван "
                                : std::string("Прогон прерван ")) +
               where + ".";
    case rnMemoryLimit:
        // Two endings share this code: memory really ran out, or the number of requests present at
        // once went over requestLimit.
        return (model.OutOfMemory() ? std::string("Не хватило памяти для заявок модели.")
                                    : "В модели одновременно больше " +
                                          std::to_string(model.requestLimit) + " заявок.") +
               fullest + "\nПрогон остановлен" + level + " " + where + ".";
    case rnCountLimit:
        // The counter that reached kCountBound is either one object's arrivals, and the object is
        // then named, or the arrivals of the whole model.
        return (model.CountedObject() < model.ObjectCount()
                    ? "Число заявок, поступивших в объект " +
                          Quoted(model.Object(model.CountedObject())->name) + ","
                    : std::string("Число поступивших заявок")) +
               " дошло до " + std::to_string(kCountBound) +
               ": дальше счётчики прогона переполнились бы.\nПрогон остановлен" + level + " " +
               where + ".";
    case rnStalled:
        return "Модельное время перестало расти: прогон остановлен" + level + " " + where + ".";
    case rnNoArrivals:
        return "Ни одна заявка не может поступить в модель: прогон остановлен" + level + " " +
               where + ".";
    // Other endings, such as a criterion that was met, need no message.
    default:
        return {};
    }
}

std::string TimeLimitRefusal(const CQueuingSystem& model) {
    // A limit of NaN is not greater than 0 and is refused along with zero and negative ones. In a
    // run by count the limit plays no part and is not looked at.
    if (!model.stopByTime || model.timeLimit > 0.0f)
        return {};
    return "Время моделирования " + FormatValue(model.timeLimit) +
           ": введено некорректное значение.\nПравильным значением является любое положительное "
           "число.";
}

// The count alone decides whether there is a warning; the channel of the first cut is added only
// when its index names an object.
std::string CycleCutWarning(const CQueuingSystem& model) {
    if (model.CycleCuts() == 0)
        return {};
    const std::string first =
        model.FirstCycleCut() < model.ObjectCount()
            ? "; первая — в канале " + Quoted(model.Object(model.FirstCycleCut())->name)
            : std::string();
    return "В сток отказов отправлено заявок, ходивших по кругу через каналы с нулевым временем "
           "обслуживания: " +
           std::to_string(model.CycleCuts()) + " (после " +
           std::to_string(CQueuingSystem::kMaxPassDepth) + " таких переходов за одно событие" +
           first + ").";
}

// Works out each level's factor value anew from the plan the last experiment used. With start
// 3e38, step 2e37 and 5 levels, the first three values fit a float, 3.6e38 and 3.8e38 do not, and
// the text names levels 4 to 5.
std::string FactorOverflowWarning(const CQueuingSystem& model) {
    const FactorPlan used = model.GetUsedFactor();
    int first = -1;
    int last = -1;
    for (int i = 0; i < used.levels; ++i) {
        // Calculated in double and narrowed at the end, so only the value itself can leave the
        // float range, not a step on the way to it.
        const float value = float(double(i) * double(used.step) + double(used.start));
        if (!std::isfinite(value)) {
            if (first < 0)
                first = i;
            // The first and the last index describe the whole set: the values change evenly with
            // the level, so once one has left the range, the later ones are outside too.
            last = i;
        }
    }
    if (first < 0)
        return {};
    const std::string levels = first == last ? "На уровне " + std::to_string(first + 1)
                                             : "На уровнях с " + std::to_string(first + 1) +
                                                   " по " + std::to_string(last + 1);
    return levels +
           " значение фактора вышло за пределы чисел одинарной точности и не является конечным "
           "числом: уменьшите начальное значение или шаг.";
}

// Only laws that a run can draw from count, as a time that never occurs must not tighten the
// precision limit. Laws without a positive finite mean are passed over; if no law is left, there
// is no result.
std::optional<double> SmallestMeanTime(const CQueuingSystem& model) {
    std::optional<double> smallest;
    const auto take = [&smallest](const DLaw& law) {
        const std::optional<double> mean = MeanOf(law);
        if (mean && (!smallest || *mean < *smallest))
            smallest = mean;
    };
    for (uint8_t i = 0; i < model.ObjectCount(); ++i) {
        const CQSObject& object = *model.Object(i);
        if (object.kind == okGenerator) {
            const auto& generator = static_cast<const CGenerator&>(object);
            if (generator.typeCount > 0)
                take(generator.intervalLaw);
        } else if (object.kind == okChannel) {
            // The law of a type the channel does not take is never drawn.
            const auto& channel = static_cast<const CChannel&>(object);
            for (size_t t = 0; t < channel.serviceLaws.size(); ++t) {
                // The two lists may differ in length; a type past the end of accepted counts as
                // not taken.
                if (t < channel.accepted.size() && channel.accepted[t])
                    take(channel.serviceLaws[t]);
            }
        }
    }
    return smallest;
}

// With a smallest mean time of 1 the step may be at most 1/4. Floats from 2^21 step by exactly
// 1/4, which still passes; from 2^22 they step by 1/2, so a run that ended beyond that gives
// 4194304.
std::optional<float> PrecisionLossTime(const CQueuingSystem& model) {
    const std::optional<double> smallest = SmallestMeanTime(model);
    if (!smallest || !std::isfinite(model.now))
        return std::nullopt;
    const double allowed = *smallest / kPrecisionStepShare;
    // The step does not shrink as time grows, so if it is fine enough at the end of the run, it
    // was so all along.
    if (!(FloatStep(model.now) > allowed))
        return std::nullopt;
    // Below 2^k a float steps by 2^(k-24): the first power of two whose step is too coarse.
    float from = std::numeric_limits<float>::min();
    // The power of two at or just below the end time has the same step as the end time itself, so
    // the search stops there at the latest and the result does not lie past the run's end.
    while (!(FloatStep(from) > allowed) && from < model.now)
        from *= 2.0f;
    return from;
}

std::string PrecisionWarning(const CQueuingSystem& model) {
    const std::optional<float> from = PrecisionLossTime(model);
    if (!from)
        return {};
    // The value is there for certain: PrecisionLossTime gives a time only when a smallest mean
    // exists.
    const double smallest = *SmallestMeanTime(model);
    // How many times the final step exceeds the threshold. For a smallest mean of 1 and an end at
    // 10000000 the step is 1, the threshold 0.25 and the ratio 4.
    const double over = FloatStep(model.now) / (smallest / kPrecisionStepShare);
    return "С модельного времени " + FormatValue(*from) +
           " его шаг (время хранится с одинарной точностью) больше 1/" +
           std::to_string(kPrecisionStepShare) +
           " наименьшего среднего интервала или времени обслуживания модели, " +
           FormatValue(float(smallest)) + ": с такого шага результаты заметно смещены.\nПрогон " +
           "дошёл до времени " + FormatValue(model.now) + ", где шаг " +
           FormatValue(float(FloatStep(model.now))) + " больше порога " +
           FormatValue(float(smallest / kPrecisionStepShare)) + " (отношение " +
           FormatGeneral(over, 3) +
           "). Повторите прогон с временем двойной точности (smo-run --double-time).";
}

// Goes through the objects in model order and then the whole model, each first for all types
// together and then type by type. With a single type the second pass would only repeat the first,
// so it is skipped and no type is named.
std::vector<std::string> NonFiniteIndicators(const CQueuingSystem& results) {
    std::vector<std::string> found;
    const bool severalTypes = results.RequestTypeCount() > 1;
    const auto check = [&](uint8_t object, uint8_t type) {
        for (uint8_t code = 0; code < kIndicatorCodeCount; ++code) {
            // Histograms are not single numbers, and codes without a name could not be shown.
            // Validity is asked before the value is read, so an indicator that does not apply to
            // this object and type is not reported.
            if (IsHistogramIndicator(code) || IndicatorName(code).empty() ||
                !results.IndicatorValid(code, object, type))
                continue;
            if (std::isfinite(results.FloatIndicator(code, object, type)))
                continue;
            std::string where =
                object < results.ObjectCount() ? results.Object(object)->name : "СМО";
            if (severalTypes)
                where += ", " + (type < results.RequestTypeCount() ? results.RequestType(type)->name
                                                                   : "Все типы заявок");
            found.push_back(IndicatorName(code) + " (" + where + ")");
        }
    };
    // The extra step past the last object stands for the whole model and is passed on as kNone.
    // The counter is 16 bits wide because an 8-bit one could not get past 255 and the loop would
    // not end with that many objects.
    for (uint16_t object = 0; object <= results.ObjectCount(); ++object) {
        const uint8_t o = object < results.ObjectCount() ? uint8_t(object) : uint8_t(kNone);
        check(o, kNone);
        if (severalTypes) {
            for (uint8_t type = 0; type < results.RequestTypeCount(); ++type)
                check(o, type);
        }
    }
    return found;
}

std::string NonFiniteWarning(const CQueuingSystem& results) {
    const std::vector<std::string> found = NonFiniteIndicators(results);
    if (found.empty())
        return {};
    // Keeps the message short: of 13 indicators found, 10 are named and the last line says that 3
    // more follow.
    constexpr size_t kShown = 10;
    std::string text = "Эти показатели не являются конечными числами:";
    for (size_t i = 0; i < found.size() && i < kShown; ++i)
        text += "\n" + found[i];
    if (found.size() > kShown)
        text += "\nи ещё " + std::to_string(found.size() - kShown);
    return text;
}
