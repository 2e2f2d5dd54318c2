#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/engine.hpp"

namespace sortie::testing {

/// Every test starts from a fresh engine and fresh class-wide values; log lines go to memory only.
class FreshEngineTest : public ::testing::Test {
  protected:
    void SetUp() override { engine_ = &engine::Engine::reset(); }
    void TearDown() override { engine::Engine::reset(); }

    [[nodiscard]] engine::Engine& engine() const { return *engine_; }
    /// The log so far as "[level] text" lines.
    [[nodiscard]] std::vector<std::string> log_lines() const { return engine_->logger().lines(); }
    void clear_log() const { engine_->logger().clear_records(); }

  private:
    engine::Engine* engine_ = nullptr;
};

}  // namespace sortie::testing
