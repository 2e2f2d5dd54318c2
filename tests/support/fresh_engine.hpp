#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/engine.hpp"
#include "platform/host/engine_host.hpp"

namespace sortie::testing {

/// Every test starts from a fresh engine and fresh class-wide values; log lines go to memory only.
/// A test may reset the engine again (a table of cases, a second launch): every accessor follows
/// the engine running now.
class FreshEngineTest : public ::testing::Test {
  protected:
    void SetUp() override { engine::Engine::reset(); }
    void TearDown() override { engine::Engine::reset(); }

    [[nodiscard]] static engine::Engine& engine() { return engine::Engine::current(); }
    /// The program's side of the running engine: scenes, screen, data path, input.
    [[nodiscard]] static engine::EngineHost host() { return engine::EngineHost(engine()); }
    /// The log so far as "[level] text" lines.
    [[nodiscard]] static std::vector<std::string> log_lines() {
        return engine::Engine::current().logger().lines();
    }
    static void clear_log() { host().logger().clear_records(); }
};

}  // namespace sortie::testing
