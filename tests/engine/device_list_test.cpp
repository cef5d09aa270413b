/*
 * Checks the ring of devices that serve requests: the busy ones stand from `first` on, sorted by
 * end time, and the free ones follow. StartService takes a free device and returns the end time of
 * that device's previous service, 0 if it had none; EndService frees the busy device that ends
 * first. Fixed times check the order and the ties, then a long mixed sequence checks the links.
 */
#include <gtest/gtest.h>

#include "engine/device_list.h"

namespace {

ServiceRecord Service(float start, float end) {
    // The record holds the end time before the start time, so the two arguments swap places here.
    return ServiceRecord{0, end, start, 0.0f};
}

// Busy devices from first in ring order, with their end times.
std::vector<std::pair<int, float>> Busy(const CDeviceList& list) {
    std::vector<std::pair<int, float>> busy;
    uint8_t d = list.first;
    // Counted by list.busy because the links run on through the free devices and round to the
    // start.
    for (uint8_t k = 0; k < list.busy; ++k, d = list.Next(d))
        busy.emplace_back(d, list.Item(d).endTime);
    return busy;
}

TEST(DeviceListTest, FreeDevicesAreUsedInTurnAndBusyOnesSortedByEnd) {
    CDeviceList list;
    list.Init(3);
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
    // This frees devices 2, 0 and 1 in that order. If the longest free device still came next, the
    // start below would return 5, not 7.
    for (int i = 0; i < 3; ++i)
        list.EndService();
    EXPECT_EQ(list.empty, 1);
    EXPECT_EQ(list.busy, 0);
    // All free again: device 0 is always used first.
    EXPECT_EQ(list.StartService(Service(10, 11)), 7.0f);
}

TEST(DeviceListTest, EqualEndsInTheMiddleKeepTheOrderOfTheirStarts) {
    CDeviceList list;
    list.Init(4);
    list.StartService(Service(0, 2));
    list.StartService(Service(0, 9));
    list.StartService(Service(0, 5));
    EXPECT_EQ(Busy(list), (std::vector<std::pair<int, float>>{{0, 2.0f}, {2, 5.0f}, {1, 9.0f}}));
    // Ends at 5 like device 2 but started later: after device 2, before the 9 at the end.
    list.StartService(Service(1, 5));
    EXPECT_EQ(Busy(list),
              (std::vector<std::pair<int, float>>{{0, 2.0f}, {2, 5.0f}, {3, 5.0f}, {1, 9.0f}}));
    // Devices 2 and 3 both end at 5, so their start times, 0 and 1, show which comes first.
    list.EndService();
    EXPECT_EQ(list.First().startTime, 0.0f);
    list.EndService();
    EXPECT_EQ(list.First().startTime, 1.0f);
}

TEST(DeviceListTest, RingStaysConsistentUnderManyServices) {
    CDeviceList list;
    list.Init(5);
    float now = 0.0f;
    for (int step = 0; step < 200; ++step) {
        // Two starts to one end fill all five devices by step 10; a start that finds none free
        // becomes an end, first at step 13.
        if (list.busy < list.size && step % 3 != 2) {
            list.StartService(Service(now, now + float((step * 7) % 11)));
        } else if (list.busy > 0) {
            // Read before EndService, which moves First on to another device.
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

} // namespace
