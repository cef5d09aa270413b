// Models built in code for the benchmark and for comparing runs of two builds: the growing model
// shapes and a set of small models that use every rule of the engine.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/queuing_system.h"

struct BenchModel {
    std::string name;
    std::function<void(CQueuingSystem&)> build;
};

// A tandem of `stages` queue/channel pairs (M/M/1 at 1 stage), λ `rate` (0.5 in the shapes), μ 1.
void BuildTandem(CQueuingSystem& model, int stages, float rate = 0.5f);
// `generators` sources sharing λ 0.5 into one queue and one channel of μ 1.
void BuildGenerators(CQueuingSystem& model, int generators);
// One source of λ 0.5 per channel into one queue routed in order over `channels` channels of μ 1.
void BuildChannels(CQueuingSystem& model, int channels);
// One source of λ 0.9 per device into one queue and one channel of `devices` devices of μ 1
// (ρ 0.9).
void BuildDevices(CQueuingSystem& model, int devices);
// One source of λ 0.5 with `types` request types of equal shares into one queue and channel.
void BuildTypes(CQueuingSystem& model, int types);

// Places the objects in rows and columns, so that a model written for looking at opens as a
// readable scheme: a column per number of links from the generators (objects no generator
// reaches, as the refusal dispose, in the last), at most 8 objects a column, and at most 10
// columns a band, further bands below.
void LayOutObjects(CQueuingSystem& model);

// The shapes at the sizes the benchmark reports.
std::vector<BenchModel> ShapeModels();
// The shapes measured against another simulator's programs of the same shape, all at ρ 0.9:
// M/M/1, the 120-station tandem and one channel of 200 devices.
std::vector<BenchModel> PairModels();
// Small models with ties, priorities, failures, reserves, transformations, every queue rule,
// routing rule, law, histograms and a factor experiment.
std::vector<BenchModel> RuleModels();
