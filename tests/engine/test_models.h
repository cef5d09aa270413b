// Small models built in code for the engine tests.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/queuing_system.h"

// Leaves the random source so that the value `ahead` draws after the next one satisfies wanted.
inline void PrepareRandom(const std::function<bool(int)>& wanted, int ahead = 0) {
    ResetRandomSource();
    std::vector<int> draws;
    while (draws.size() <= size_t(ahead) || !wanted(draws[draws.size() - 1]))
        draws.push_back(RandomInt());
    const size_t skip = draws.size() - 1 - size_t(ahead);
    ResetRandomSource();
    for (size_t i = 0; i < skip; ++i)
        RandomInt();
}

inline DLaw Det(float c) {
    return DLaw{lkDeterministic, c, 0.0f};
}
inline DLaw Uni(float a, float b) {
    return DLaw{lkUniform, a, b};
}
inline DLaw Expo(float rate) {
    return DLaw{lkExponential, rate, 0.0f};
}

// A model with request types "A", "B", ... and the refusal dispose "Сток отказов".
class TestModel {
public:
    explicit TestModel(int types = 1) {
        for (int t = 0; t < types; ++t)
            m.AddRequestType(std::string(1, char('A' + t)));
        refusal = m.AddDispose("Сток отказов");
        m.SetRefusalDispose("Сток отказов");
    }

    CGenerator* Generator(const std::string& name, DLaw interval, uint8_t type = 0) {
        CGenerator* g = m.AddGenerator(name);
        g->intervalLaw = interval;
        g->AddType(type);
        g->typeProbs[0] = 1.0f;
        return g;
    }
    CChannel* Channel(const std::string& name, DLaw service) {
        CChannel* c = m.AddChannel(name);
        for (DLaw& law : c->serviceLaws)
            law = service;
        return c;
    }
    void Link(CQSObject* from, CQSObject* to) { m.AddLink(from->index, to->index); }
    void StopByCount(uint32_t limit) {
        m.stopByTime = 0;
        m.arrivalLimit = limit;
    }
    void StopByTime(float limit) {
        m.stopByTime = 1;
        m.timeLimit = limit;
    }

    CQueuingSystem m;
    CDispose* refusal = nullptr;
};
