#include "engine/core/worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

using engine::Worker;

TEST(Worker, WhatTheWorkWroteIsThereAfterTheJoinAndWhatItThrewComesOutOfIt) {
    std::vector<int> filled;
    Worker fill("fill", [&] {
        for (int i = 0; i < 1000; ++i) filled.push_back(i);
    });
    fill.Join();
    ASSERT_EQ(filled.size(), 1000u);
    EXPECT_EQ(filled.back(), 999);
    fill.Join();  // again: nothing

    Worker failing("failing", [] { throw std::runtime_error("bad asset"); });
    EXPECT_THROW(failing.Join(), std::runtime_error);
    EXPECT_NO_THROW(failing.Join()) << "the error is handed over once";

    // Left to the destructor, the work still ends before its captures go.
    int done = 0;
    {
        Worker quiet("quiet", [&] { done = 1; });
    }
    EXPECT_EQ(done, 1);
}

// A frame looks whether the work is there without waiting for it: not done while the work runs,
// done once it returned or threw, and a join then hands over what it threw.
TEST(Worker, SaysWhenItsWorkHasEndedWithoutWaitingForIt) {
    std::atomic<bool> release{false};
    Worker held("held", [&] {
        while (!release.load()) std::this_thread::yield();
    });
    EXPECT_FALSE(held.Done());
    release = true;
    while (!held.Done()) std::this_thread::yield();
    held.Join();
    EXPECT_TRUE(held.Done());

    Worker failing("failing", [] { throw std::runtime_error("no library"); });
    while (!failing.Done()) std::this_thread::yield();
    EXPECT_THROW(failing.Join(), std::runtime_error);
}
