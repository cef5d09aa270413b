// The models smo-bench-models writes open as schemes: every object has its own place, and a
// chain runs from left to right.
#include "bench/bench_models.h"

#include <gtest/gtest.h>

namespace {

bool Overlap(const CQSObject& a, const CQSObject& b) {
    constexpr int32_t kSide = 48;
    return a.x < b.x + kSide && b.x < a.x + kSide && a.y < b.y + kSide && b.y < a.y + kSide;
}

TEST(BenchModelLayout, EveryObjectHasAPlaceOfItsOwn) {
    std::vector<BenchModel> models = ShapeModels();
    const std::vector<BenchModel> rules = RuleModels();
    models.insert(models.end(), rules.begin(), rules.end());
    for (const BenchModel& item : models) {
        CQueuingSystem m;
        item.build(m);
        LayOutObjects(m);
        for (uint8_t i = 0; i < m.ObjectCount(); ++i) {
            const CQSObject& a = *m.Object(i);
            ASSERT_GE(a.x, 1) << item.name << " " << a.name;
            ASSERT_GE(a.y, 1) << item.name << " " << a.name;
            // Ten columns a band keep the scheme within a screen's width.
            ASSERT_LT(a.x, 1300) << item.name << " " << a.name;
            for (uint8_t j = 0; j < i; ++j) {
                ASSERT_FALSE(Overlap(a, *m.Object(j)))
                    << item.name << ": " << a.name << " on " << m.Object(j)->name;
            }
        }
    }
}

TEST(BenchModelLayout, LinksRunFromLeftToRightAndColumnsStayShort) {
    CQueuingSystem tandem;
    BuildTandem(tandem, 3);
    LayOutObjects(tandem);
    // Генератор1 → Накопитель1 → Канал1 → … → Сток1, the refusal dispose after them.
    const char* chain[] = {"Генератор1",  "Накопитель1", "Канал1", "Накопитель2", "Канал2",
                           "Накопитель3", "Канал3",      "Сток1",  "Сток отказов"};
    for (std::size_t k = 1; k < std::size(chain); ++k) {
        const CQSObject* before = tandem.FindObject(chain[k - 1]);
        const CQSObject* after = tandem.FindObject(chain[k]);
        ASSERT_NE(before, nullptr);
        ASSERT_NE(after, nullptr);
        EXPECT_GT(after->x, before->x) << chain[k];
        EXPECT_EQ(after->y, before->y) << chain[k];
    }

    // 200 generators into one queue: columns of at most 8 generators, side by side.
    CQueuingSystem generators;
    BuildGenerators(generators, 200);
    LayOutObjects(generators);
    int32_t lowest = 0;
    for (uint8_t i = 0; i < generators.ObjectCount(); ++i) {
        lowest = std::max(lowest, generators.Object(i)->y);
    }
    EXPECT_LT(lowest, 2500);
}

} // namespace
