/*
 * Turns a model's objects into the rows of one table. ObjectSettingsTable walks the objects by
 * index and picks a helper by object.kind; the helper appends finished text lines to a vector that
 * becomes the multi-line settings cell. Indices of request types and objects are turned into names
 * by TypeName and ObjectName, which tolerate an index out of range. Choice words both the
 * receivers of an object and the sources of a channel. The model is only read, and no state is
 * kept between calls.
 */
#include "report/object_settings.h"

#include "analysis/application_data.h"
#include "engine/queuing_system.h"

namespace {

// The refusal sink is recognised by address, so object must be the model's own instance; a copy of
// it would be reported as an ordinary sink.
std::string KindName(const CQueuingSystem& model, const CQSObject& object) {
    switch (object.kind) {
    case okGenerator:
        return "генератор";
    case okChannel:
        return "канал";
    case okQueue:
        return "накопитель";
    default:
        return &object == model.RefusalDispose() ? "сток отказов" : "сток";
    }
}

// An index past the model's request types gives "?" instead of reading out of range.
std::string TypeName(const CQueuingSystem& model, uint8_t type) {
    return type < model.RequestTypeCount() ? model.RequestType(type)->name : "?";
}

std::string ObjectName(const CQueuingSystem& model, uint8_t object) {
    return object < model.ObjectCount() ? model.Object(object)->name : "?";
}

// The separator goes in only once text is non-empty, so there is none before the first part or
// after the last, and an empty list gives an empty string.
std::string Join(const std::vector<std::string>& parts, const std::string& separator) {
    std::string text;
    for (const std::string& part : parts) {
        text += (text.empty() ? "" : separator) + part;
    }
    return text;
}

// The rule of choosing among receivers or sources, with the names (and probabilities where the
// choice is random).
std::string Choice(const CQueuingSystem& model, uint8_t rule, const std::vector<uint8_t>& ids,
                   const std::vector<float>& probabilities, uint8_t count, bool sources) {
    if (count == 0) {
        return "нет";
    }
    std::vector<std::string> names;
    // Bounded by both the declared count and the vector: with count 3 and two ids, two names are
    // listed.
    for (uint8_t i = 0; i < count && i < ids.size(); ++i) {
        std::string name = ObjectName(model, ids[i]);
        if (rule == crRandom && i < probabilities.size()) {
            name += " (" + FormatValue(probabilities[i]) + ")";
        }
        names.push_back(std::move(name));
    }
    // Any rule other than the two named falls to the last pair, where sources picks the wording:
    // the fullest source for a channel taking requests, the emptiest receiver for an object
    // sending them.
    const std::string how = rule == crInOrder ? "по порядку следования в списке"
                            : rule == crRandom ? "случайно, с вероятностями"
                            : sources ? "по наибольшему количеству заявок в источнике"
                                      : "по минимальному количеству заявок в приемнике";
    return how + ": " + Join(names, ", ");
}

void GeneratorSettings(const CQueuingSystem& model, const CGenerator& g,
                       std::vector<std::string>& lines) {
    lines.push_back("Интервалы между событиями: " + LawText(g.intervalLaw));
    lines.push_back("Заявок при одном событии: " + LawText(g.batchLaw));
    std::vector<std::string> types;
    for (uint8_t i = 0; i < g.typeCount && i < g.types.size(); ++i) {
        std::string type = TypeName(model, g.types[i]);
        // With a single type there is nothing to choose between, so its probability is not
        // written.
        if (g.typeCount > 1 && i < g.typeProbs.size()) {
            type += " (" + FormatValue(g.typeProbs[i]) + ")";
        }
        types.push_back(std::move(type));
    }
    lines.push_back((g.typeCount > 1 ? "Типы заявок: " : "Тип заявок: ") +
                    (types.empty() ? std::string("нет") : Join(types, ", ")));
}

void ChannelSettings(const CQueuingSystem& model, const CChannel& c,
                     std::vector<std::string>& lines) {
    lines.push_back("Обслуживающих устройств: " + std::to_string(c.deviceCount));
    const uint8_t n = model.RequestTypeCount();
    std::vector<std::string> refused;
    for (uint8_t t = 0; t < n; ++t) {
        // A type beyond the end of the accepted vector counts as accepted. With three types and
        // accepted = {1, 0}, types 0 and 2 get service lines and type 1 is gathered as refused.
        const bool accepted = t >= c.accepted.size() || c.accepted[t] != 0;
        if (!accepted) {
            refused.push_back(TypeName(model, t));
            continue;
        }
        lines.push_back((n > 1 ? "Обслуживание заявок " + TypeName(model, t) + ": "
                               : std::string("Обслуживание: ")) +
                        LawText(c.ServiceLaw(t)));
    }
    if (!refused.empty()) {
        lines.push_back("Не принимает заявки: " + Join(refused, ", "));
    }
    if (c.transformOn != 0) {
        std::vector<std::string> changes;
        for (uint8_t t = 0; t < n && t < c.transform.size(); ++t) {
            // Lists real changes only: a type mapped to itself or to an index outside the model is
            // passed over. With three types and transform = {1, 1, 7} the single entry is type 0 →
            // type 1.
            if (c.transform[t] != t && c.transform[t] < n) {
                changes.push_back(TypeName(model, t) + " → " + TypeName(model, c.transform[t]));
            }
        }
        lines.push_back("Преобразование типа заявок: " +
                        (changes.empty() ? std::string("нет") : Join(changes, ", ")));
    }
    if (c.failuresOn != 0) {
        lines.push_back("Отказы: наработка до отказа " + LawText(c.workLaw) + "; восстановление " +
                        LawText(c.repairLaw));
        // The last wording also serves any rule value not compared here.
        const std::string rule =
            c.failureRule == frContinueInReserve ? "продолжают обслуживаться в резервном канале"
            : c.failureRule == frRestartInReserve ? "обслуживаются заново в резервном канале"
            : c.failureRule == frWaitForRepair ? "ожидают окончания восстановления канала"
                                               : "переходят в сток отказов";
        lines.push_back("При отказе канала заявки " + rule);
        // A reserve index at or past the object count means there is no reserve to name, so the
        // line is left out instead of showing "?".
        if (c.reserve < model.ObjectCount()) {
            lines.push_back("Резервный канал: " + ObjectName(model, c.reserve));
        }
    }
    // Tested here so that a channel without sources gets no line; Choice itself would answer
    // "нет".
    if (c.sourceCount > 0) {
        lines.push_back("Источники: " +
                        Choice(model, c.sourceRule, c.sources, c.sourceProbs, c.sourceCount, true));
    }
}

void QueueSettings(const CQueuingSystem& model, const CQueue& q, std::vector<std::string>& lines) {
    // FIFO is the fallback for any rule other than the three compared.
    const std::string rule = q.selectionRule == srLifo     ? "LIFO"
                             : q.selectionRule == srRandom ? "случайно"
                             : q.selectionRule == srLeastTimeLeft
                                 ? "по минимальному времени, оставшемуся до отказа"
                                 : "FIFO";
    lines.push_back("Дисциплина выбора заявки: " + rule +
                    (q.usePriority != 0 ? ", с учетом приоритета заявок" : ""));
    lines.push_back("Длина очереди: " + (q.lengthLimited != 0
                                             ? "не больше " + std::to_string(q.lengthLimit)
                                             : std::string("не ограничена")));
    const uint8_t n = model.RequestTypeCount();
    // Gathered before the switch but used after it, to tell whether some type is barred. As with
    // channels, a type past the end of the vector counts as admitted.
    std::vector<std::string> admitted;
    for (uint8_t t = 0; t < n; ++t) {
        if (t >= q.admitted.size() || q.admitted[t] != 0) {
            admitted.push_back(TypeName(model, t));
        }
    }
    switch (q.waitLimitRule) {
    case wlFixed:
        lines.push_back("Время ожидания: не больше " + FormatValue(q.waitLimit));
        break;
    case wlRandom: {
        std::vector<std::string> laws;
        for (uint8_t t = 0; t < n; ++t) {
            // The same test as for admitted, so a waiting law is not shown for a type that cannot
            // enter the queue. The type name is put before the law only when the model has several
            // types.
            if (t >= q.admitted.size() || q.admitted[t] != 0) {
                laws.push_back((n > 1 ? TypeName(model, t) + " — " : std::string()) +
                               LawText(q.WaitLimitLaw(t)));
            }
        }
        lines.push_back("Время ожидания ограничено случайным значением: " + Join(laws, "; "));
        break;
    }
    default:
        lines.push_back("Время ожидания: не ограничено");
        break;
    }
    // Written only when at least one type is barred: with three types and two admitted, 2 < 3 and
    // the two are listed. If none is admitted the line says "нет".
    if (admitted.size() < n) {
        lines.push_back("Допустимые типы заявок: " +
                        (admitted.empty() ? std::string("нет") : Join(admitted, ", ")));
    }
}

} // namespace

ReportTable ObjectSettingsTable(const CQueuingSystem& model) {
    ReportTable table;
    table.head = {"Объект", "Вид", "Параметры", "Приемники заявок"};
    // All four columns hold words, none holds figures.
    table.textColumns = 4;
    for (uint8_t i = 0; i < model.ObjectCount(); ++i) {
        // The casts below are unchecked: they rely on object.kind agreeing with the object's
        // actual class.
        const CQSObject& object = *model.Object(i);
        std::vector<std::string> lines;
        switch (object.kind) {
        case okGenerator:
            GeneratorSettings(model, static_cast<const CGenerator&>(object), lines);
            break;
        case okChannel:
            ChannelSettings(model, static_cast<const CChannel&>(object), lines);
            break;
        case okQueue:
            QueueSettings(model, static_cast<const CQueue&>(object), lines);
            break;
        default:
            break;
        }
        // The user's description comes after the generated lines, and for a sink it is the only
        // line the cell can have.
        if (!object.description.empty()) {
            lines.push_back(object.description);
        }
        // A sink sends nothing on and gets a dash, while another object with no receivers gets
        // "нет" from Choice, so the two cases stay distinct.
        const std::string receivers =
            object.kind == okDispose ? std::string("—")
                                     : Choice(model, object.routing, object.receivers,
                                              object.receiverProbs, object.receiverCount, false);
        table.rows.push_back({{object.name, KindName(model, object),
                               lines.empty() ? "—" : Join(lines, "\n"), receivers},
                              false});
    }
    return table;
}
