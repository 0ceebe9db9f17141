// Every test process starts from the engine's start-up state, whichever
// tests the filter picks and in whatever order they run.
#include <gtest/gtest.h>

#include "eval/engine_tables.h"

namespace {

class EngineTables : public ::testing::Environment {
 public:
  void SetUp() override { init_engine_tables(); }
};

[[maybe_unused]] ::testing::Environment* const engine_tables = ::testing::AddGlobalTestEnvironment(new EngineTables);

}  // namespace
