// Writes the seed corpus of the model-reader fuzzer: a few valid model files made by this
// program's own writer. Usage: make_seed_corpus DIR
#include <cstdio>
#include <fstream>
#include <string>

#include "engine/queuing_system.h"
#include "files/model_file.h"

namespace {

// A null copy writes a file with the model alone. The stream is binary so that no byte is
// translated as a line end, and it is a temporary, so the file is closed when the statement ends.
void Write(const std::string& path, CQueuingSystem& model, CQueuingSystem* copy) {
    const std::vector<uint8_t> bytes = WriteModelBytes(model, copy);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// The model a new editor window starts with.
void NewModel(CQueuingSystem& m) {
    m.AddRequestType("Тип_заявки1");
    CGenerator* g = m.AddGenerator("Генератор1");
    g->AddType(0);
    g->typeProbs[0] = 1.0f;
    m.AddDispose("Сток отказов");
    // The dispose is named here, so it has to be added first.
    m.SetRefusalDispose("Сток отказов");
}

// Generator -> queue -> two channels (one the other's reserve) -> dispose, two request types.
void Network(CQueuingSystem& m) {
    m.name = "Сеть";
    m.AddRequestType("Тип_заявки1")->priority = 2;
    m.AddRequestType("Тип_заявки2");
    CGenerator* g = m.AddGenerator("Генератор1");
    g->AddType(0);
    g->AddType(1);
    g->typeProbs = {0.6f, 0.4f};
    g->intervalLaw = DLaw{lkExponential, 1.0f, 0.0f};
    CQueue* q = m.AddQueue("Накопитель1");
    q->waitLimitRule = wlRandom;
    q->waitLimitLaws = {DLaw{lkUniform, 1.0f, 4.0f}, DLaw{}};
    q->usePriority = 1;
    // Two request types give three flags, one for each type and one more; the two patterns differ
    // so that the file holds mixed settings.
    q->waitHistOn = {1, 1, 0};
    q->lengthHistOn = {1, 0, 1};
    CChannel* c = m.AddChannel("Канал1");
    c->deviceCount = 2;
    c->serviceLaws = {DLaw{lkNormal, 1.0f, 0.2f}, DLaw{lkUniform, 0.5f, 1.5f}};
    c->transformOn = 1;
    c->transform = {1, 1};
    c->failuresOn = 1;
    c->workLaw = DLaw{lkExponential, 0.1f, 0.0f};
    c->repairLaw = DLaw{lkDeterministic, 2.0f, 0.0f};
    c->failureRule = frRestartInReserve;
    c->collectServiceHistogram = 1;
    CChannel* r = m.AddChannel("Канал2");
    // The reserve is stored as an object index, so the second channel must exist before this line.
    c->reserve = m.ObjectIndex("Канал2");
    CDispose* d = m.AddDispose("Сток1");
    d->lifeHistOn = {1, 1, 1};
    m.AddDispose("Сток отказов");
    m.SetRefusalDispose("Сток отказов");
    m.AddLink(m.ObjectIndex("Генератор1"), m.ObjectIndex("Накопитель1"));
    m.AddLink(m.ObjectIndex("Накопитель1"), m.ObjectIndex("Канал1"));
    m.AddLink(m.ObjectIndex("Накопитель1"), m.ObjectIndex("Канал2"));
    m.AddLink(m.ObjectIndex("Канал1"), m.ObjectIndex("Сток1"));
    m.AddLink(m.ObjectIndex("Канал2"), m.ObjectIndex("Сток1"));
    (void)r;
    m.stopByTime = 1;
    m.timeLimit = 50.0f;
    m.collectCountHistogram = 1;
    // The object index sits in the low bits and the parameter number starts at bit 16: index 3
    // with parameter 8 gives 3 + 524288 = 524291.
    m.SetFactor(uint32_t(m.ObjectIndex("Канал1")) | (8u << 16), 0.5f, 0.25f, 4, 63);
    m.AddResponse(m.ObjectIndex("Накопитель1"), 255, 13);
    m.AddResponse(255, 0, 26);
}

// What a damaged file may well ask for: batches of 3.4e38 requests into an unlimited queue
// that no channel empties, by count of arrivals, with a factor experiment over the interval.
void Flood(CQueuingSystem& m) {
    m.name = "Поток";
    m.AddRequestType("Тип_заявки1");
    CGenerator* g = m.AddGenerator("Генератор1");
    g->AddType(0);
    g->typeProbs[0] = 1.0f;
    // Just below the largest float, so the batch size is huge but still finite.
    g->batchLaw = DLaw{lkDeterministic, 3.4e38f, 0.0f};
    m.AddQueue("Накопитель1");
    m.AddDispose("Сток отказов");
    m.SetRefusalDispose("Сток отказов");
    m.AddLink(m.ObjectIndex("Генератор1"), m.ObjectIndex("Накопитель1"));
    m.stopByTime = 0;
    // Fits an unsigned 32-bit count but not a signed one.
    m.arrivalLimit = 4000000000u;
    // The flag is saved with the model, so whoever reads the file and runs it starts the factor
    // experiment rather than a single run.
    m.factorRun = 1;
    m.SetFactor(uint32_t(m.ObjectIndex("Генератор1")) | (uint32_t(fpIntervalMean) << 16), 0.5f,
                0.5f, 3, 63);
    m.AddResponse(m.ObjectIndex("Накопитель1"), 255, 13);
}

} // namespace

// Writes five files into DIR, which must already exist because ofstream creates no directories.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 1;
    }
    const std::string dir = argv[1];
    {
        CQueuingSystem m;
        NewModel(m);
        Write(dir + "/new_model.qsf", m, nullptr);
    }
    {
        // Restarting the random source makes both runs below draw the same values each time the
        // program is used.
        ResetRandomSource();
        CQueuingSystem m;
        Network(m);
        Write(dir + "/network.qsf", m, nullptr);
        // The factor experiment runs first and a single run follows, so the model saved next has
        // been through both and is stored with the flag off.
        m.factorRun = 1;
        m.Run();
        m.factorRun = 0;
        m.Run();
        Write(dir + "/network_after_run.qsf", m, nullptr);
        CQueuingSystem copy;
        copy.Copy(m, true);
        // Cleared only after the copy is taken, so the file pairs a model marked as having no
        // results with a copy made while they were present.
        m.resultsPresent = 0;
        Write(dir + "/network_with_copy.qsf", m, &copy);
    }
    {
        // This model is only written and never run here, since its batches and limit would make a
        // run enormous.
        CQueuingSystem m;
        Flood(m);
        Write(dir + "/flood.qsf", m, nullptr);
    }
    return 0;
}
