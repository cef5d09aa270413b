/*
 * Builds queuing models in code by filling a model object passed in by the caller. Each builder
 * starts with Start, which sets up request types, the refusal dispose and the stop criterion, then
 * adds sources, queues and channels and joins them by index. ShapeModels, PairModels and
 * RuleModels run no builder themselves: they return names paired with callables, so the caller
 * supplies a fresh model for each. LayOutObjects works on a finished model, because it derives the
 * coordinates from the links.
 */
#include "bench/bench_models.h"

#include <algorithm>

#include "engine/indicator_codes.h"

namespace {

DLaw Det(float c) {
    return DLaw{lkDeterministic, c, 0.0f};
}
DLaw Uni(float a, float b) {
    return DLaw{lkUniform, a, b};
}
// Takes a rate, not a mean: Expo(0.05f) has a mean of 20 time units, while Det, Uni and Norm take
// times directly.
DLaw Expo(float rate) {
    return DLaw{lkExponential, rate, 0.0f};
}
DLaw Norm(float mean, float sd) {
    return DLaw{lkNormal, mean, sd};
}

std::string Numbered(const char* prefix, int n) {
    return prefix + std::to_string(n);
}

// Request types T1..Tn, the refusal dispose and the stop criterion.
void Start(CQueuingSystem& m, int types, uint32_t arrivals = 100000) {
    // Names count from 1 but type indices from 0, so Т1 is the type that mixes, laws and accepted
    // flags address as 0.
    for (int t = 1; t <= types; ++t)
        m.AddRequestType(Numbered("Т", t));
    // Added before it is named as the refusal dispose on the next line, which finds it by the same
    // text. No builder links to it, so the layout treats it as unreached.
    m.AddDispose("Сток отказов");
    m.SetRefusalDispose("Сток отказов");
    m.stopByTime = 0;
    // Only a starting value: a caller may overwrite the limit after the build, as the profiling
    // tool does.
    m.arrivalLimit = arrivals;
}

void Link(CQueuingSystem& m, const CQSObject* from, const CQSObject* to) {
    m.AddLink(from->index, to->index);
}

// Equal shares over the receivers and, for channels, the sources.
void EqualShares(CQueuingSystem& m) {
    // Call this after the last Link. Shares come from the link counts at this moment, so a later
    // link would leave them stale. With two receivers each gets 0.5, with three 1/3.
    for (uint8_t i = 0; i < m.ObjectCount(); ++i) {
        CQSObject& object = *m.Object(i);
        for (float& p : object.receiverProbs)
            p = 1.0f / float(object.receiverCount);
        if (object.kind == okChannel) {
            auto& channel = static_cast<CChannel&>(object);
            for (float& p : channel.sourceProbs)
                p = 1.0f / float(channel.sourceCount);
        }
    }
}

// The mix pairs a type index with its share, and the shares are used as given without scaling, so
// the caller must make them add up to 1.
CGenerator* Source(CQueuingSystem& m, const std::string& name, DLaw interval,
                   const std::vector<std::pair<uint8_t, float>>& mix) {
    CGenerator* g = m.AddGenerator(name);
    g->intervalLaw = interval;
    for (const auto& [type, share] : mix) {
        g->AddType(type);
        // Relies on AddType having just appended the entry for this type, so the share has to be
        // written before the next AddType.
        g->typeProbs.back() = share;
    }
    return g;
}

CChannel* Server(CQueuingSystem& m, const std::string& name, DLaw service) {
    CChannel* k = m.AddChannel(name);
    // Gives every request type the same law. A caller that wants a different law for one type
    // overwrites that entry afterwards, as ties_devices does.
    for (DLaw& law : k->serviceLaws)
        law = service;
    return k;
}

// Generator -> queue -> channel -> dispose with the given queue set-up.
CQueue* SingleQueue(CQueuingSystem& m, DLaw interval, DLaw service, int types, int devices) {
    std::vector<std::pair<uint8_t, float>> mix;
    for (int t = 0; t < types; ++t)
        mix.emplace_back(uint8_t(t), 1.0f / float(types));
    CGenerator* g = Source(m, "Г", interval, mix);
    CQueue* q = m.AddQueue("Н");
    CChannel* k = Server(m, "К", service);
    k->deviceCount = uint8_t(devices);
    CDispose* d = m.AddDispose("С");
    Link(m, g, q);
    Link(m, q, k);
    Link(m, k, d);
    return q;
}

// Arrivals at rate 1.1 meet two devices of rate 0.6, a load of about 0.92 before the second
// channel helps. Requests therefore wait often enough for the selection, priority and wait limit
// settings to matter.
void QueueRule(CQueuingSystem& m, uint8_t selection, uint8_t waitRule, bool priority,
               uint32_t lengthLimit) {
    Start(m, 3, 30000);
    // Types 0 and 2 share a priority and type 1 differs, so the model has both a choice between
    // priorities and a choice within one.
    m.RequestType(0)->priority = 2;
    m.RequestType(1)->priority = 1;
    m.RequestType(2)->priority = 2;
    CQueue* q = SingleQueue(m, Expo(1.1f), Expo(0.6f), 3, 2);
    q->selectionRule = selection;
    q->usePriority = priority;
    q->waitLimitRule = waitRule;
    q->waitLimit = 2.5f;
    // Replaces the whole vector, one law per type, so its length has to follow the 3 passed to
    // Start. The laws and the single limit above are filled in whatever waitRule is, which lets
    // one builder serve all the wait rules.
    q->waitLimitLaws = {Expo(0.4f), Uni(0.5f, 4.0f), Norm(2.0f, 1.0f)};
    // Zero means no length limit: the queue's own settings are then left alone.
    if (lengthLimit > 0) {
        q->lengthLimited = 1;
        q->lengthLimit = lengthLimit;
    }
    // A second channel that takes only types 1 and 2 from the same queue.
    CChannel* k = Server(m, "К2", Uni(0.5f, 2.0f));
    k->accepted[0] = 0;
    Link(m, q, k);
    // SingleQueue keeps its dispose to itself, so it is looked up by name here.
    Link(m, k, m.Object(m.ObjectIndex("С")));
    EqualShares(m);
}

// The rule under test applies to the channel К only; the other failing channels of the chain keep
// fixed rules. К works for 20 time units on average and is repaired in 4, so failures recur many
// times in a run.
void Failures(CQueuingSystem& m, uint8_t rule, bool chain) {
    Start(m, 2, 40000);
    CGenerator* g = Source(m, "Г", Expo(0.7f), {{0, 0.5f}, {1, 0.5f}});
    CQueue* q = m.AddQueue("Н");
    CChannel* k = Server(m, "К", Expo(1.0f));
    k->deviceCount = 2;
    CChannel* r = Server(m, "Резерв", Uni(0.5f, 2.5f));
    CDispose* d = m.AddDispose("С");
    k->failuresOn = 1;
    k->workLaw = Expo(0.05f);
    k->repairLaw = Uni(2.0f, 6.0f);
    k->failureRule = rule;
    // The reserve is linked to the dispose but not from the queue, so work can reach it only
    // through this field. It is set for every rule, including those that are not about a reserve.
    k->reserve = r->index;
    Link(m, g, q);
    Link(m, q, k);
    Link(m, k, d);
    Link(m, r, d);
    if (chain) {
        // The reserve fails too and has a reserve of its own; a third channel serves the queue.
        CChannel* r2 = Server(m, "Резерв2", Det(1.5f));
        r->failuresOn = 1;
        r->workLaw = Uni(5.0f, 15.0f);
        r->repairLaw = Det(3.0f);
        r->failureRule = frContinueInReserve;
        r->reserve = r2->index;
        CChannel* k3 = Server(m, "К3", Expo(0.8f));
        k3->failuresOn = 1;
        k3->workLaw = Expo(0.1f);
        k3->repairLaw = Expo(0.5f);
        k3->failureRule = frRestartInReserve;
        // К and К3 name the same reserve, so both can turn to it while it is itself subject to
        // failures.
        k3->reserve = r->index;
        Link(m, q, k3);
        Link(m, k3, d);
        Link(m, r2, d);
    }
    EqualShares(m);
}

} // namespace

// Each stage hangs its queue on the object left by the stage before, starting with the generator.
// With the two disposes, n stages make 2n + 3 objects: 243 for 120 stages, which still fits the
// uint8_t indices.
void BuildTandem(CQueuingSystem& m, int stages, float rate) {
    Start(m, 1);
    CQSObject* previous = Source(m, "Генератор1", Expo(rate), {{0, 1.0f}});
    for (int stage = 1; stage <= stages; ++stage) {
        CQueue* q = m.AddQueue(Numbered("Накопитель", stage));
        CChannel* k = Server(m, Numbered("Канал", stage), Expo(1.0f));
        Link(m, previous, q);
        Link(m, q, k);
        previous = k;
    }
    Link(m, previous, m.AddDispose("Сток1"));
}

void BuildGenerators(CQueuingSystem& m, int generators) {
    Start(m, 1);
    CQueue* q = m.AddQueue("Накопитель1");
    // Dividing the rate keeps the total at 0.5 whatever the number of sources: 50 generators run
    // at 0.01 each. Only the number of event sources grows, not the load.
    for (int i = 1; i <= generators; ++i)
        Link(m, Source(m, Numbered("Генератор", i), Expo(0.5f / float(generators)), {{0, 1.0f}}),
             q);
    CChannel* k = Server(m, "Канал1", Expo(1.0f));
    Link(m, q, k);
    Link(m, k, m.AddDispose("Сток1"));
}

void BuildChannels(CQueuingSystem& m, int channels) {
    Start(m, 1);
    // The rate grows with the channels, to 100 for 200 of them, so the load stays at 0.5 while the
    // fan-out of the queue grows.
    CGenerator* g = Source(m, "Генератор1", Expo(0.5f * float(channels)), {{0, 1.0f}});
    CQueue* q = m.AddQueue("Накопитель1");
    Link(m, g, q);
    CDispose* d = m.AddDispose("Сток1");
    for (int i = 1; i <= channels; ++i) {
        CChannel* k = Server(m, Numbered("Канал", i), Expo(1.0f));
        Link(m, q, k);
        Link(m, k, d);
    }
}

void BuildDevices(CQueuingSystem& m, int devices) {
    Start(m, 1);
    CGenerator* g = Source(m, "Генератор1", Expo(0.9f * float(devices)), {{0, 1.0f}});
    CQueue* q = m.AddQueue("Накопитель1");
    CChannel* k = Server(m, "Канал1", Expo(1.0f));
    // The count is narrowed to uint8_t, so devices must not exceed 255; the largest size listed is
    // 200.
    k->deviceCount = uint8_t(devices);
    Link(m, g, q);
    Link(m, q, k);
    Link(m, k, m.AddDispose("Сток1"));
}

void BuildTypes(CQueuingSystem& m, int types) {
    Start(m, types);
    std::vector<std::pair<uint8_t, float>> mix;
    // Type indices are uint8_t too; the largest shape has 249 types, with indices 0 to 248.
    for (int t = 0; t < types; ++t)
        mix.emplace_back(uint8_t(t), 1.0f / float(types));
    CGenerator* g = Source(m, "Генератор1", Expo(0.5f), mix);
    CQueue* q = m.AddQueue("Накопитель1");
    CChannel* k = Server(m, "Канал1", Expo(1.0f));
    Link(m, g, q);
    Link(m, q, k);
    Link(m, k, m.AddDispose("Сток1"));
}

// Works in three passes: give each object a layer by its distance from the generators, cut the
// layers into columns, then turn columns into coordinates band by band. The object count must fit
// a uint8_t loop index, so it may be at most 255.
void LayOutObjects(CQueuingSystem& m) {
    constexpr int kRows = 8;
    constexpr int kBandColumns = 10;
    constexpr int32_t kStepX = 120;
    constexpr int32_t kStepY = 90;
    constexpr int32_t kMargin = 20;
    const int n = m.ObjectCount();
    // Breadth first from the generators: the order found is the order shown in a column.
    std::vector<int> layer(std::size_t(n), -1);
    std::vector<uint8_t> order;
    for (uint8_t i = 0; i < n; ++i) {
        if (m.Object(i)->kind == okGenerator) {
            layer[i] = 0;
            order.push_back(i);
        }
    }
    // order is both the queue of the search and its result. It grows inside the loop, so it is
    // walked by index and its size is read again each time; iterators would be invalidated by
    // push_back.
    for (std::size_t next = 0; next < order.size(); ++next) {
        const CQSObject& object = *m.Object(order[next]);
        for (const uint8_t r : object.receivers) {
            // Skips receiver numbers that are not objects of this model, as well as objects that
            // already have a layer.
            if (r < n && layer[r] < 0) {
                layer[r] = layer[order[next]] + 1;
                order.push_back(r);
            }
        }
    }
    // The deepest layer has to be known before the unreached objects are added, since they go one
    // layer behind it. Besides the refusal dispose these are the reserve channels, which no link
    // leads to.
    int last = 0;
    for (const uint8_t i : order)
        last = std::max(last, layer[i]);
    for (uint8_t i = 0; i < n; ++i) {
        if (layer[i] < 0) {
            layer[i] = last + 1;
            order.push_back(i);
        }
    }
    // Each layer fills columns of kRows from the top; the columns run in bands of kBandColumns.
    std::vector<std::vector<uint8_t>> columns;
    for (int l = 0; l <= last + 1; ++l) {
        // Starting as if a column were full makes the first object of a layer open a new one, so
        // layers never share a column and an empty layer adds none. 200 generators fill 25
        // columns.
        std::size_t filled = kRows;
        for (const uint8_t i : order) {
            if (layer[i] != l)
                continue;
            if (filled == kRows) {
                columns.emplace_back();
                filled = 0;
            }
            columns.back().push_back(i);
            ++filled;
        }
    }
    int32_t bandTop = kMargin;
    for (std::size_t first = 0; first < columns.size(); first += kBandColumns) {
        std::size_t rows = 0;
        // The column number restarts at the left in each band, so x runs from 20 to at most 20 + 9
        // * 120 = 1100.
        for (std::size_t c = first; c < std::min(columns.size(), first + kBandColumns); ++c) {
            for (std::size_t row = 0; row < columns[c].size(); ++row) {
                CQSObject& object = *m.Object(columns[c][row]);
                object.x = kMargin + int32_t(c - first) * kStepX;
                object.y = bandTop + int32_t(row) * kStepY;
            }
            // The tallest column sets the height of the band, so the next band cannot overlap it.
            rows = std::max(rows, columns[c].size());
        }
        // Half a step more separates the bands. With 8 rows a band takes 8 * 90 + 45 = 765, so the
        // tops lie at 20, 785 and 1550.
        bandTop += int32_t(rows) * kStepY + kStepY / 2;
    }
}

std::vector<BenchModel> ShapeModels() {
    std::vector<BenchModel> shapes;
    // The size is captured by value because the callable runs long after the loop variable is
    // gone. The tandem uses the default rate of 0.5 here.
    for (int n : {1, 10, 50, 120})
        shapes.push_back({Numbered("tandem_", n), [n](CQueuingSystem& m) { BuildTandem(m, n); }});
    for (int n : {1, 10, 50, 200})
        shapes.push_back(
            {Numbered("generators_", n), [n](CQueuingSystem& m) { BuildGenerators(m, n); }});
    for (int n : {1, 10, 50, 200})
        shapes.push_back(
            {Numbered("channels_", n), [n](CQueuingSystem& m) { BuildChannels(m, n); }});
    for (int n : {1, 10, 50, 200})
        shapes.push_back({Numbered("devices_", n), [n](CQueuingSystem& m) { BuildDevices(m, n); }});
    for (int n : {1, 10, 50, 249})
        shapes.push_back({Numbered("types_", n), [n](CQueuingSystem& m) { BuildTypes(m, n); }});
    return shapes;
}

std::vector<BenchModel> PairModels() {
    // The tandems need 0.9 passed in, as their default is 0.5; BuildDevices already has 0.9 per
    // device built in.
    return {{"pair_mm1", [](CQueuingSystem& m) { BuildTandem(m, 1, 0.9f); }},
            {"pair_tandem_120", [](CQueuingSystem& m) { BuildTandem(m, 120, 0.9f); }},
            {"pair_devices_200", [](CQueuingSystem& m) { BuildDevices(m, 200); }}};
}

std::vector<BenchModel> RuleModels() {
    std::vector<BenchModel> models;
    // The position of a name is also the rule number handed to the builder, so the order here has
    // to follow the engine's numbering. The same holds for waits and rules.
    const char* selections[] = {"fifo", "lifo", "random", "least"};
    const char* waits[] = {"nolimit", "randomlimit", "fixedlimit"};
    for (uint8_t s = 0; s < 4; ++s) {
        for (uint8_t w = 0; w < 3; ++w) {
            // p switches two things together: priorities, and a queue length limit of 6. With p =
            // 0 the limit passed is 0, which sets none.
            for (int p = 0; p < 2; ++p) {
                const std::string name = std::string("queue_") + selections[s] + "_" + waits[w] +
                                         (p ? "_priority" : "") + "_limit";
                models.push_back({name, [s, w, p](CQueuingSystem& m) {
                                      QueueRule(m, s, w, p != 0, p ? 6 : 0);
                                  }});
            }
        }
    }
    const char* rules[] = {"refusal", "continue", "restart", "wait"};
    for (uint8_t r = 0; r < 4; ++r) {
        for (int chain = 0; chain < 2; ++chain)
            models.push_back({std::string("failures_") + rules[r] + (chain ? "_chain" : ""),
                              [r, chain](CQueuingSystem& m) { Failures(m, r, chain != 0); }});
    }
    // Exact ties: two generators and two channels on a grid of whole times.
    models.push_back({"ties_deterministic", [](CQueuingSystem& m) {
                          Start(m, 2, 20000);
                          // Arrivals come at 1.5 per time unit while К1 and К2 finish at most 1/2
                          // + 1/3, about 0.83, so work keeps piling up before them. Service times
                          // of 2 and 3 coincide every 6 units, where ends of service also meet new
                          // arrivals.
                          CGenerator* g1 = Source(m, "Г1", Det(1.0f), {{0, 1.0f}});
                          CGenerator* g2 = Source(m, "Г2", Det(2.0f), {{1, 1.0f}});
                          CQueue* q = m.AddQueue("Н");
                          CChannel* k1 = Server(m, "К1", Det(2.0f));
                          CChannel* k2 = Server(m, "К2", Det(3.0f));
                          CQueue* q2 = m.AddQueue("Н2");
                          CChannel* k3 = Server(m, "К3", Det(1.0f));
                          CDispose* d = m.AddDispose("С");
                          Link(m, g1, q);
                          Link(m, g2, q);
                          Link(m, q, k1);
                          Link(m, q, k2);
                          Link(m, k1, q2);
                          Link(m, k2, q2);
                          Link(m, q2, k3);
                          Link(m, k3, d);
                          EqualShares(m);
                      }});
    // Many devices ending at equal times: batches on a grid of whole times into a channel of 40
    // devices with whole service times, then one of 20 with random ones; the idle times tell
    // which device took each service.
    models.push_back({"ties_devices", [](CQueuingSystem& m) {
                          Start(m, 2, 20000);
                          CGenerator* g = Source(m, "Г", Det(1.0f), {{0, 0.5f}, {1, 0.5f}});
                          // By the mean of this law about 6 requests arrive per time unit. With a
                          // mean service of 5.5 they occupy around 33 of the 40 devices, so there
                          // are usually several idle devices to choose from.
                          g->batchLaw = Uni(0.0f, 12.0f);
                          CQueue* q = m.AddQueue("Н");
                          CChannel* k1 = Server(m, "К1", Det(7.0f));
                          // Server gave both types 7; this overwrites type 1 only. Services
                          // started at different whole times can then end together, such as a 7
                          // begun at 0 and a 4 begun at 3.
                          k1->serviceLaws[1] = Det(4.0f);
                          k1->deviceCount = 40;
                          k1->collectIdleHistogram = 1;
                          CQueue* q2 = m.AddQueue("Н2");
                          CChannel* k2 = Server(m, "К2", Uni(0.5f, 3.0f));
                          k2->deviceCount = 20;
                          k2->collectIdleHistogram = 1;
                          CDispose* d = m.AddDispose("С");
                          Link(m, g, q);
                          Link(m, q, k1);
                          Link(m, k1, q2);
                          Link(m, q2, k2);
                          Link(m, k2, d);
                      }});
    // Ties with zero-time services and a batch law; a cycle of zero services is cut.
    models.push_back({"ties_zero_service", [](CQueuingSystem& m) {
                          Start(m, 1, 20000);
                          CGenerator* g = Source(m, "Г", Uni(0.0f, 2.0f), {{0, 1.0f}});
                          g->batchLaw = Uni(0.0f, 3.0f);
                          CChannel* z = Server(m, "Ноль", Det(0.0f));
                          CQueue* q = m.AddQueue("Н");
                          CChannel* k = Server(m, "К", Det(1.0f));
                          k->deviceCount = 3;
                          CChannel* z1 = Server(m, "Ц1", Det(0.0f));
                          CChannel* z2 = Server(m, "Ц2", Det(0.0f));
                          CDispose* d = m.AddDispose("С");
                          Link(m, g, z);
                          Link(m, z, q);
                          Link(m, q, k);
                          Link(m, k, d);
                          Link(m, g, z1);
                          Link(m, z1, z2);
                          // Closes the cycle. Neither Ц1 nor Ц2 has a link to the dispose, so a
                          // request sent this way has no linked way out and, with zero services,
                          // model time does not advance either.
                          Link(m, z2, z1);
                          // Random routing uses the shares that EqualShares sets below: half of
                          // the requests go to Ноль and on to the queue, half into the cycle.
                          m.Object(g->index)->routing = crRandom;
                          EqualShares(m);
                      }});
    // Every routing rule from generators and every source rule of channels.
    for (uint8_t rule = 0; rule < 3; ++rule) {
        models.push_back({Numbered("routing_", rule), [rule](CQueuingSystem& m) {
                              Start(m, 2, 30000);
                              // Arrivals at rate 2 exceed the three channels' total of 1.5, so the
                              // short queues fill up and routing has to deal with full receivers.
                              CGenerator* g = Source(m, "Г", Expo(2.0f), {{0, 0.25f}, {1, 0.75f}});
                              g->routing = rule;
                              CQueue* qs[3];
                              for (int i = 0; i < 3; ++i) {
                                  qs[i] = m.AddQueue(Numbered("Н", i));
                                  qs[i]->lengthLimited = 1;
                                  // The limits differ, 2, 3 and 4, so the queues do not fill at
                                  // the same moment.
                                  qs[i]->lengthLimit = uint32_t(2 + i);
                                  Link(m, g, qs[i]);
                              }
                              // The middle queue turns away type 1, which is three quarters of the
                              // arrivals, so the choice of receiver also depends on the type.
                              qs[1]->admitted[1] = 0;
                              CDispose* d = m.AddDispose("С");
                              for (int i = 0; i < 3; ++i) {
                                  CChannel* k = Server(m, Numbered("К", i), Expo(0.5f));
                                  // Shifting by i gives the three channels three different source
                                  // rules in each model: for rule 1 they are 1, 2 and 0.
                                  k->sourceRule = uint8_t((rule + i) % 3);
                                  k->routing = rule;
                                  for (int j = 0; j < 3; ++j)
                                      Link(m, qs[(i + j) % 3], k);
                                  Link(m, k, d);
                              }
                              EqualShares(m);
                          }});
    }
    // Type transformation, normal laws, histograms everywhere, stop by time.
    models.push_back({"transform_histograms", [](CQueuingSystem& m) {
                          // The generator emits only types 0 and 1; the third type exists for the
                          // transformation in К.
                          Start(m, 3);
                          // Has to follow Start, which selects the arrival limit; from here the
                          // run ends at model time 20000 instead.
                          m.stopByTime = 1;
                          m.timeLimit = 20000.0f;
                          m.collectCountHistogram = 1;
                          m.RequestType(1)->collectCountHistogram = 1;
                          CGenerator* g = Source(m, "Г", Norm(1.5f, 0.7f), {{0, 0.6f}, {1, 0.4f}});
                          CQueue* q = m.AddQueue("Н");
                          q->lengthHistOn.assign(4, 1);
                          q->waitHistOn.assign(4, 1);
                          CChannel* k = Server(m, "К", Norm(1.0f, 0.5f));
                          k->deviceCount = 2;
                          k->transformOn = 1;
                          // One entry per type, indexed by the incoming type: 0 becomes 1, 1
                          // becomes 2 and 2 stays 2. К2 then turns whatever arrives into type 0.
                          k->transform = {1, 2, 2};
                          k->collectIdleHistogram = 1;
                          k->collectServiceHistogram = 1;
                          CQueue* q2 = m.AddQueue("Н2");
                          CChannel* k2 = Server(m, "К2", Expo(1.2f));
                          k2->transformOn = 1;
                          k2->transform = {0, 0, 0};
                          CDispose* d = m.AddDispose("С");
                          d->lifeHistOn.assign(4, 1);
                          Link(m, g, q);
                          Link(m, q, k);
                          Link(m, k, q2);
                          Link(m, q2, k2);
                          Link(m, k2, d);
                          EqualShares(m);
                      }});
    // A one-factor experiment over the service intensity.
    models.push_back({"factor_service", [](CQueuingSystem& m) {
                          Start(m, 1, 20000);
                          SingleQueue(m, Expo(0.9f), Expo(1.0f), 1, 1);
                          // The responses and the factor address objects by index, so the names
                          // must match those given in SingleQueue.
                          const uint8_t k = m.ObjectIndex("К");
                          const uint8_t q = m.ObjectIndex("Н");
                          // Packs the factor into one number: the object index in the low byte, 0
                          // in the second and the parameter code from bit 16 up. The shifts bind
                          // tighter than the bitwise or, so no more brackets are needed.
                          m.SetFactor(uint32_t(k) | 0u << 8 | uint32_t(fpServiceIntensity) << 16,
                                      1.0f, 0.25f, 6, 63);
                          m.factorRun = 1;
                          m.AddResponse(q, kNone, icMeanWaitTime);
                          m.AddResponse(q, kNone, icMeanQueueLength);
                          m.AddResponse(k, kNone, icUtilisation);
                          // Takes kNone in place of an object, since this response belongs to the
                          // system as a whole.
                          m.AddResponse(kNone, kNone, icMeanInSystem);
                      }});
    return models;
}
