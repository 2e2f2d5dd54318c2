#pragma once

#include <filesystem>
#include <string>

#include "platform/engine/engine.hpp"
#include "platform/storage/preference_store.hpp"

namespace sortie::engine {

/// What the program around the game (the window, the commands, the tests) does to an engine and
/// game code may not: fill the scene catalog, direct and bound the log, seed the random source,
/// open the preference store, report the display and the application, and feed input. Game folders
/// do not link this library, so its header does not compile there. Each setter refuses a bad value
/// with an error line and keeps the old one.
class EngineHost {
  public:
    explicit EngineHost(Engine& engine) : engine_(engine) {}

    [[nodiscard]] SceneCatalog& scenes() { return engine_.scene_loading_.catalog(); }
    /// The whole log: its stream, file, memory bounds and folding clock.
    [[nodiscard]] Logger& logger() { return engine_.services_.logger; }
    /// The random source, to seed it.
    [[nodiscard]] RandomSource& random() { return engine_.services_.random; }
    /// Errors of the new store go to the engine's log.
    void set_preferences(storage::PreferenceStore store) {
        engine_.services_.set_preferences(std::move(store));
    }

    /// Pixels, each above 0.
    void set_screen_size(int width, int height);
    /// Above 0, or 0 for a display that reports none.
    void set_dots_per_inch(float dots_per_inch);
    /// Frames a second, above 0.
    void set_refresh_rate(int rate);
    /// Not empty.
    void set_identifier(std::string identifier);
    /// Where the game keeps its files; empty for nowhere.
    void set_data_path(std::filesystem::path path) {
        engine_.services_.application.data_path = std::move(path);
    }

    /// A click at a reference-canvas point, answered by the next GUI pass.
    void queue_click(Vec2 point) {
        engine_.services_.gui.queue_click(point);
        engine_.mark_frame_work();
    }
    /// Forgets the sounds played so far (the mixer has heard them).
    void clear_sound_plays() { engine_.services_.audio.clear_plays(); }

  private:
    Engine& engine_;
};

}  // namespace sortie::engine
