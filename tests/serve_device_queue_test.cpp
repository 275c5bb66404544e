// serve's device queue: one operation at a time, users before background reads (also between the
// exchanges of a read), the queue's places the users' alone, and a bounded wait.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tools/ddhost/serve/ServeDeviceQueue.h"

namespace {

using ddhost::serve::DeviceBusy;
using ddhost::serve::DeviceQueue;
using namespace std::chrono_literals;

// The order in which threads got their turns.
struct Order {
    std::mutex mutex;
    std::vector<std::string> turns;
    void add(const std::string& who) {
        std::lock_guard lock(mutex);
        turns.push_back(who);
    }
};

// Waits (at most 10 s) until `count` threads went to wait for the queue, and a moment more for
// them to reach its wait.
void waitUntilWaiting(std::atomic<int>& waiting, int count) {
    for (int i = 0; i < 10000 && waiting < count; ++i) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(20ms);  // from the counter to the queue's wait
}

// A background read that waits is dropped when a user comes to wait; the user gets the device.
TEST(DeviceQueue, AWaitingBackgroundReadIsDroppedWhenAUserComes) {
    DeviceQueue queue;
    std::atomic<int> waiting{0};
    std::optional<DeviceQueue::Turn> held(queue.user());
    std::optional<std::string> dropped;
    std::thread background([&] {
        ++waiting;
        try {
            DeviceQueue::Turn turn = queue.background();
        } catch (const DeviceBusy& e) {
            dropped = e.what();
        }
    });
    waitUntilWaiting(waiting, 1);
    std::thread user([&] { DeviceQueue::Turn turn = queue.user(); });
    background.join();
    ASSERT_TRUE(dropped) << "the background read kept its place while a user waited";
    EXPECT_NE(dropped->find("dropped"), std::string::npos) << *dropped;
    held.reset();
    user.join();
}

// Pollers never fill the queue: one background read waits at most, the others are dropped at once,
// and every user's place stays free; only users alone fill it.
TEST(DeviceQueue, BackgroundReadsNeverTakeAUsersPlace) {
    DeviceQueue queue(2, 2s);
    std::optional<DeviceQueue::Turn> held(queue.user());
    std::atomic<int> waiting{0}, dropped{0};
    std::vector<std::thread> pollers;
    for (int i = 0; i < 6; ++i)
        pollers.emplace_back([&] {
            ++waiting;
            try {
                DeviceQueue::Turn turn = queue.background();
            } catch (const DeviceBusy&) {
                ++dropped;
            }
        });
    waitUntilWaiting(waiting, 6);
    EXPECT_EQ(dropped, 5) << "one background read waits";
    std::atomic<int> usersWaiting{0}, served{0};
    std::vector<std::thread> users;
    for (int i = 0; i < 2; ++i)
        users.emplace_back([&] {
            ++usersWaiting;
            DeviceQueue::Turn turn = queue.user();
            ++served;
        });
    for (std::thread& p : pollers) p.join();
    EXPECT_EQ(dropped, 6) << "the waiting background read gave way to the users";
    waitUntilWaiting(usersWaiting, 2);
    EXPECT_THROW(queue.user(), DeviceBusy) << "two users fill two places";
    held.reset();
    for (std::thread& u : users) u.join();
    EXPECT_EQ(served, 2);
}

TEST(DeviceQueue, ABackgroundReadGivesTheDeviceToAWaitingUserBetweenItsExchanges) {
    DeviceQueue queue;
    Order order;
    std::atomic<bool> userWaits{false}, reading{false};
    std::thread read([&] {
        DeviceQueue::Turn turn = queue.background();
        order.add("exchange 1");
        reading = true;
        while (!userWaits) std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(20ms);
        queue.betweenExchanges();
        order.add("exchange 2");
    });
    while (!reading) std::this_thread::sleep_for(1ms);
    std::thread user([&] {
        userWaits = true;
        DeviceQueue::Turn turn = queue.user();
        order.add("user");
    });
    user.join();
    read.join();
    EXPECT_EQ(order.turns, (std::vector<std::string>{"exchange 1", "user", "exchange 2"}));
    // A user's own operation does not yield.
    DeviceQueue::Turn turn = queue.user();
    queue.betweenExchanges();
}

TEST(DeviceQueue, BeyondItsPlacesOrItsWaitAUserIsRefused) {
    DeviceQueue queue(2, 200ms);
    std::optional<DeviceQueue::Turn> held(queue.user());
    std::atomic<int> waiting{0}, refused{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 2; ++i)
        waiters.emplace_back([&] {
            ++waiting;
            try {
                DeviceQueue::Turn turn = queue.user();
            } catch (const DeviceBusy& e) {
                EXPECT_NE(std::string(e.what()).find("no turn came within"), std::string::npos) << e.what();
                ++refused;
            }
        });
    waitUntilWaiting(waiting, 2);
    try {
        queue.user();
        ADD_FAILURE() << "a third operation got a place";
    } catch (const DeviceBusy& e) {
        EXPECT_NE(std::string(e.what()).find("2 operations wait for it"), std::string::npos) << e.what();
    }
    for (std::thread& w : waiters) w.join();
    EXPECT_EQ(refused, 2) << "the device stayed busy past their wait";
    held.reset();
    DeviceQueue::Turn free = queue.user();
}

}  // namespace
