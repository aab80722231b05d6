#pragma once
// The table of the test's own small module.

#include <cstdint>

struct TestCalls {
    uint32_t version;
    int (*answer)();
};

inline constexpr uint32_t kTestCallsVersion = 7;

extern "C" const TestCalls* qm_test_module_calls();
