// Linked into the programs of the image generators' tests: there the date moves a second at
// every reading, so a test that compares two images without pinning the date fails every time
// instead of on the rare run where the wall clock ticks between them.

#include <gtest/gtest.h>

#include <optional>

#include "Base/DateSource.h"
#include "tests/support/PinnedDate.h"

namespace {

class TickingDates final : public ::testing::Environment {
  public:
    void SetUp() override { scope_.emplace(source_); }
    void TearDown() override { scope_.reset(); }

  private:
    engine::SetDateSource source_{testsupport::kPinnedDate, 1};
    std::optional<engine::ScopedDateSource> scope_;
};

[[maybe_unused]] ::testing::Environment* const kTickingDates =
    ::testing::AddGlobalTestEnvironment(new TickingDates);

}  // namespace
