#pragma once

#include <cstdint>
#include <memory>

#include "platform/engine/audio.hpp"
#include "platform/engine/device.hpp"
#include "platform/engine/gui.hpp"
#include "platform/engine/log.hpp"
#include "platform/engine/main_thread_queue.hpp"
#include "platform/engine/preferences.hpp"
#include "platform/engine/random.hpp"
#include "platform/storage/preference_store.hpp"

namespace sortie::engine {

/// What the platform provides the game beside its world: log, random numbers, the main-thread
/// queue, audio, the GUI pass, screen and application facts, and the preference store (an
/// in-memory one until the app opens the real file). Errors of the store go to the log.
struct PlatformServices {
    explicit PlatformServices(std::uint64_t random_seed)
        : random(random_seed), store(storage::PreferenceStore::in_memory_on_first_set()) {
        report_store_errors_to_log();
    }
    PlatformServices(const PlatformServices&) = delete;
    PlatformServices& operator=(const PlatformServices&) = delete;

    /// The game's view stays the same object, so a reference game code holds follows the new
    /// store.
    void set_preferences(storage::PreferenceStore replacement) {
        store = std::move(replacement);
        report_store_errors_to_log();
    }

    Logger logger;
    RandomSource random;
    std::shared_ptr<MainThreadQueue> main_thread = std::make_shared<MainThreadQueue>();
    AudioSystem audio;
    GuiPass gui;
    ScreenFacts screen;
    ApplicationFacts application;
    storage::PreferenceStore store;
    Preferences preferences{store};

  private:
    void report_store_errors_to_log() {
        store.set_error_reporter([this](const std::string& message) { logger.error(message); });
    }
};

}  // namespace sortie::engine
