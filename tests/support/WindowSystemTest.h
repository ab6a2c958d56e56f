#pragma once

#include "win/Driver.h"

#include <gtest/gtest.h>

#include <string>

// The fixture base of every test that touches the window system: one test driver per test, whose
// failures (leaked windows, stalls) fail the running test.
class CWindowSystemTest : public ::testing::Test {
protected:
    Tovik::Platform::Win::CTestDriver driver{[](const std::string& failure) {
        ADD_FAILURE() << failure;
    }};
};
