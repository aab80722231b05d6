#include "tests/Platform/Modules/TestCalls.h"

namespace {

int Answer() {
    return 42;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const TestCalls* qm_test_module_calls() {
    static const TestCalls calls{kTestCallsVersion, Answer};
    return &calls;
}
