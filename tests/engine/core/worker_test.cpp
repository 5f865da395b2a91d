#include "engine/core/worker.h"

#include <gtest/gtest.h>

#include <stdexcept>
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
