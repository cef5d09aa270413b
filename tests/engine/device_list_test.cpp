#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "engine/device_list.h"

SMO_ENGINE_BEGIN

// What the device list keeps to itself that its tests reach: its two forms, its busy order and
// the renumbering of the tree's sequence.
struct DeviceListTestAccess {
    // Up to `limit` devices Init makes the ring; beyond, the tree. 255 always gives the ring, 0
    // the tree.
    static void SetRingLimit(CDeviceList& list, uint8_t limit) { list.ringLimit_ = limit; }
    // Lowered, the tree numbers its busy devices afresh often.
    static void SetSequenceLimit(CDeviceList& list, uint32_t limit) {
        list.MadeTree().sequenceLimit = limit;
    }
    static bool InTree(const CDeviceList& list) { return list.treeOn_; }
    // The busy devices, the one that ends first first.
    static std::vector<uint8_t> BusyOrder(const CDeviceList& list) {
        std::vector<uint8_t> order;
        if (list.treeOn_) {
            CDeviceList::Key sorted[256];
            const uint8_t n = list.SortedKeys(sorted);
            for (uint8_t i = 0; i < n; ++i)
                order.push_back(uint8_t(sorted[i]));
        } else {
            uint8_t d = list.first;
            for (uint8_t k = 0; k < list.busy; ++k, d = list.Next(d))
                order.push_back(d);
        }
        return order;
    }
};

namespace {

using Access = DeviceListTestAccess;

// The ring every channel used before the tree, kept as it was to check the tree against: the busy
// devices from `first` to `last` in order of their end times, the free ones after them.
class ReferenceRing {
public:
    uint8_t size = 0, first = 0, last = 0, busy = 0, empty = 1;
    std::vector<ServiceRecord> records;
    std::vector<uint8_t> next, prev;

    explicit ReferenceRing(uint8_t n) : size(n), records(n), next(n), prev(n) {
        for (uint8_t i = 0; i < n; ++i) {
            next[i] = uint8_t((i + 1) % n);
            prev[i] = uint8_t((i + n - 1) % n);
        }
    }
    float StartService(const ServiceRecord& record) {
        uint8_t d;
        const bool wasEmpty = empty;
        if (wasEmpty) {
            first = last = 0;
            empty = 0;
            d = 0;
        } else {
            d = next[last];
        }
        const float previousEnd = records[d].endTime;
        records[d] = record;
        ++busy;
        if (wasEmpty)
            return previousEnd;
        if (records[last].endTime <= record.endTime) {
            last = d;
            return previousEnd;
        }
        uint8_t c;
        bool newFirst = false;
        if (last == first) {
            c = prev[first];
            newFirst = true;
        } else {
            c = prev[last];
            while (records[c].endTime > record.endTime) {
                if (c == first) {
                    c = prev[first];
                    newFirst = true;
                    break;
                }
                c = prev[c];
            }
        }
        if (!(newFirst && next[d] == first)) {
            prev[next[d]] = last;
            next[last] = next[d];
            next[d] = next[c];
            prev[d] = c;
            prev[next[c]] = d;
            next[c] = d;
        }
        if (newFirst)
            first = d;
        return previousEnd;
    }
    void EndService() {
        if (empty)
            return;
        if (first == last)
            empty = 1;
        else
            first = next[first];
        --busy;
    }
    std::vector<uint8_t> BusyOrder() const {
        std::vector<uint8_t> order;
        uint8_t d = first;
        for (uint8_t k = 0; k < busy; ++k, d = next[d])
            order.push_back(d);
        return order;
    }
};

uint32_t Bits(float x) {
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

ServiceRecord Service(float start, float end) {
    // The record holds the end time before the start time, so the two arguments swap places here.
    return ServiceRecord{0, end, start, 0.0f};
}

// Busy devices in order, with their end times.
std::vector<std::pair<int, float>> Busy(const CDeviceList& list) {
    std::vector<std::pair<int, float>> busy;
    for (uint8_t d : Access::BusyOrder(list))
        busy.emplace_back(d, list.Item(d).endTime);
    return busy;
}

// Every case runs on both forms: the ring and the tree that gives its order.
class DeviceListTest : public ::testing::TestWithParam<bool> {
protected:
    void Init(uint8_t n) {
        Access::SetRingLimit(list, GetParam() ? 0 : 255);
        list.Init(n);
        ASSERT_EQ(Access::InTree(list), GetParam());
    }
    CDeviceList list;
};

INSTANTIATE_TEST_SUITE_P(Forms, DeviceListTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Tree" : "Ring"; });

TEST_P(DeviceListTest, FreeDevicesAreUsedInTurnAndBusyOnesSortedByEnd) {
    Init(3);
    EXPECT_EQ(list.StartService(Service(0, 5)), 0.0f);
    EXPECT_EQ(list.StartService(Service(0, 2)), 0.0f);
    EXPECT_EQ(Busy(list), (std::vector<std::pair<int, float>>{{1, 2.0f}, {0, 5.0f}}));
    list.StartService(Service(1, 5)); // equal end: after the one that started earlier
    EXPECT_EQ(Busy(list), (std::vector<std::pair<int, float>>{{1, 2.0f}, {0, 5.0f}, {2, 5.0f}}));
    list.EndService();
    list.First().endTime = 5.0f;
    list.EndService();
    EXPECT_EQ(Busy(list), (std::vector<std::pair<int, float>>{{2, 5.0f}}));
    // Device 1 has been free longest, then device 0.
    EXPECT_EQ(list.StartService(Service(6, 9)), 2.0f);
    EXPECT_EQ(list.StartService(Service(6, 7)), 5.0f);
    EXPECT_EQ(Busy(list), (std::vector<std::pair<int, float>>{{2, 5.0f}, {0, 7.0f}, {1, 9.0f}}));
    for (int i = 0; i < 3; ++i)
        list.EndService();
    EXPECT_EQ(list.empty, 1);
    EXPECT_EQ(list.busy, 0);
    // All free again: device 0 is always used first.
    EXPECT_EQ(list.StartService(Service(10, 11)), 7.0f);
}

TEST_P(DeviceListTest, EqualEndsInTheMiddleKeepTheOrderOfTheirStarts) {
    Init(4);
    list.StartService(Service(0, 2));
    list.StartService(Service(0, 9));
    list.StartService(Service(0, 5));
    EXPECT_EQ(Busy(list), (std::vector<std::pair<int, float>>{{0, 2.0f}, {2, 5.0f}, {1, 9.0f}}));
    // Ends at 5 like device 2 but started later: after device 2, before the 9 at the end.
    list.StartService(Service(1, 5));
    EXPECT_EQ(Busy(list),
              (std::vector<std::pair<int, float>>{{0, 2.0f}, {2, 5.0f}, {3, 5.0f}, {1, 9.0f}}));
    list.EndService();
    EXPECT_EQ(list.First().startTime, 0.0f);
    list.EndService();
    EXPECT_EQ(list.First().startTime, 1.0f);
}

// End times apart by less than a float's step are equal in float time and ordered in double
// time: either way the tree's keys order them as the ring does.
TEST_P(DeviceListTest, EndsApartByLessThanAFloatStepKeepTheirModelTimeOrder) {
    Init(3);
    const ModelTime later = ModelTime(1000.0 + 0x1p-30);
    const bool distinct = later > ModelTime(1000.0);
    list.StartService(ServiceRecord{0, later, 0.0f, 0.0f});
    list.StartService(ServiceRecord{0, ModelTime(1000.0), 0.0f, 0.0f});
    list.StartService(ServiceRecord{0, later, 0.0f, 0.0f});
    EXPECT_EQ(Access::BusyOrder(list),
              distinct ? (std::vector<uint8_t>{1, 0, 2}) : (std::vector<uint8_t>{0, 1, 2}));
    list.EndService();
    EXPECT_EQ(list.First().endTime, later);
}

TEST(DeviceListForms, RingStaysConsistentUnderManyServices) {
    CDeviceList list;
    list.Init(5);
    float now = 0.0f;
    for (int step = 0; step < 200; ++step) {
        if (list.busy < list.size && step % 3 != 2) {
            list.StartService(Service(now, now + float((step * 7) % 11)));
        } else if (list.busy > 0) {
            now = list.First().endTime;
            list.EndService();
        }
        const auto busy = Busy(list);
        for (size_t i = 1; i < busy.size(); ++i)
            ASSERT_LE(busy[i - 1].second, busy[i].second) << "step " << step;
        for (uint8_t d = 0; d < list.size; ++d)
            ASSERT_EQ(list.Prev(list.Next(d)), d);
    }
}

TEST(DeviceListForms, TreeOnlyForManyDevicesWhoseEndsStayPut) {
    CDeviceList list;
    list.Init(16);
    EXPECT_FALSE(Access::InTree(list));
    list.Init(17);
    EXPECT_TRUE(Access::InTree(list));
    list.Init(200, true); // a channel with failures moves its busy ends in place
    EXPECT_FALSE(Access::InTree(list));
    list.Init(200);
    EXPECT_TRUE(Access::InTree(list));
    list.Release();
    EXPECT_FALSE(Access::InTree(list));
}

// Random steps against the reference ring: many equal end times (a grid of a few values, 0 and
// -0, infinities), the list filled up and emptied again, the sequence renumbered often or never,
// and in some runs an end that is not a number, after which the tree must be the ring. After
// every step the device chosen, its previous end, the busy order and every record must agree.
struct RandomCase {
    uint8_t devices;
    uint32_t sequenceLimit;
    bool notNumbers;
};

class DeviceListDifferential : public ::testing::TestWithParam<RandomCase> {};

INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceListDifferential,
    ::testing::Values(RandomCase{1, 0xFFFFFFu, false}, RandomCase{2, 0xFFFFFFu, false},
                      RandomCase{3, 0xFFFFFFu, false}, RandomCase{5, 7, false},
                      RandomCase{9, 0xFFFFFFu, false}, RandomCase{16, 20, false},
                      RandomCase{17, 0xFFFFFFu, false}, RandomCase{64, 300, false},
                      RandomCase{200, 0xFFFFFFu, false}, RandomCase{255, 1000, false},
                      RandomCase{4, 0xFFFFFFu, true}, RandomCase{40, 50, true},
                      RandomCase{255, 0xFFFFFFu, true}),
    [](const auto& info) {
        return std::to_string(info.param.devices) + "_devices_limit_" +
               std::to_string(info.param.sequenceLimit) +
               (info.param.notNumbers ? "_with_nan" : "");
    });

TEST_P(DeviceListDifferential, TreeAndRingMakeTheOrderOfTheReferenceRing) {
    const RandomCase c = GetParam();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    for (const bool tree : {false, true}) {
        std::mt19937 random(12345u + c.devices);
        ReferenceRing reference(c.devices);
        CDeviceList list;
        Access::SetRingLimit(list, tree ? 0 : 255);
        Access::SetSequenceLimit(list, c.sequenceLimit);
        list.Init(c.devices);
        ASSERT_EQ(Access::InTree(list), tree);
        bool sawNotNumber = false;
        for (int step = 0; step < 20000; ++step) {
            const std::string where =
                std::string(tree ? "tree" : "ring") + ", step " + std::to_string(step);
            // Phases that fill the list and phases that empty it.
            const unsigned fill = (step / 700) % 3 == 0 ? 80u : (step / 700) % 3 == 1 ? 50u : 20u;
            if (reference.busy < reference.size && random() % 100 < fill) {
                float end;
                const unsigned pick = random() % 100;
                if (pick < 80)
                    end = float(random() % 6) * 0.5f;
                else if (pick < 85)
                    end = -0.0f;
                else if (pick < 88)
                    end = kInf;
                else if (pick < 90)
                    end = -kInf;
                else if (c.notNumbers && pick < 91)
                    end = std::nanf("");
                else
                    end = float(random() % 1000) * 0.001f;
                sawNotNumber = sawNotNumber || std::isnan(end);
                const ServiceRecord record{uint8_t(random() % 4), end, float(step), float(-step)};
                const float expected = reference.StartService(record);
                const float got = list.StartService(record);
                ASSERT_EQ(Bits(got), Bits(expected)) << where;
            } else {
                reference.EndService();
                list.EndService();
            }
            ASSERT_EQ(list.busy, reference.busy) << where;
            ASSERT_EQ(list.empty, reference.empty) << where;
            if (reference.busy > 0) {
                ASSERT_EQ(list.first, reference.first) << where;
            }
            ASSERT_EQ(Access::BusyOrder(list), reference.BusyOrder()) << where;
            for (uint8_t d = 0; d < c.devices; ++d) {
                const ServiceRecord& a = list.Item(d);
                const ServiceRecord& b = reference.records[d];
                ASSERT_EQ(a.type, b.type) << where;
                ASSERT_EQ(Bits(a.endTime), Bits(b.endTime)) << where;
                ASSERT_EQ(Bits(a.startTime), Bits(b.startTime)) << where;
                ASSERT_EQ(Bits(a.birthTime), Bits(b.birthTime)) << where;
            }
            if (tree && sawNotNumber) {
                ASSERT_FALSE(Access::InTree(list)) << where;
            }
        }
        if (c.notNumbers) {
            EXPECT_TRUE(sawNotNumber);
        }
    }
}

} // namespace

SMO_ENGINE_END
