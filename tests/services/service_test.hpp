#pragma once

#include <string>
#include <vector>

#include "fresh_engine.hpp"
#include "platform/engine/engine.hpp"

namespace sortie::services {

/// A fresh engine per test that a test may reset again (to run a table of cases, or to launch
/// twice); every accessor follows the engine running now.
class ServiceTest : public testing::FreshEngineTest {
  protected:
    [[nodiscard]] static engine::Engine& engine() { return engine::Engine::current(); }
    [[nodiscard]] static std::vector<std::string> log_lines() {
        return engine::Engine::current().logger().lines();
    }
    static void clear_log() { engine::Engine::current().logger().clear_records(); }
};

}  // namespace sortie::services
