#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>

#include "game/engine_setup.hpp"
#include "platform/engine/engine.hpp"
#include "platform/storage/session_lock.hpp"

namespace sortie::game {

struct HeadlessSettings {
    std::filesystem::path data_dir;
    std::filesystem::path scene_dir;
    std::uint64_t seed = 1;
    /// Where the game's log lines go besides the log file.
    LogOutput log{};
};

/// The real scenes running without a window, a fixed step per frame, as fast as the machine goes.
/// Owns the running engine for its lifetime: the engine is fresh when it starts and reset when it
/// ends, so the log file and the preference file are released whatever way a run ends.
class HeadlessGame {
  public:
    explicit HeadlessGame(const HeadlessSettings& settings);
    ~HeadlessGame();
    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;

    /// Asks for the first scene; it is built at the end of the next frame.
    void boot(std::string_view scene);
    void step();

    [[nodiscard]] engine::Engine& engine() const { return engine_; }

  private:
    engine::Engine& engine_;
    storage::SessionLock lock_;
};

}  // namespace sortie::game
