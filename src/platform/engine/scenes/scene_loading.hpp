#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/log.hpp"
#include "platform/engine/scenes/load_state.hpp"
#include "platform/engine/scenes/scene_catalog.hpp"
#include "platform/engine/scenes/scene_stage.hpp"
#include "platform/engine/sequence.hpp"
#include "platform/engine/world/object_world.hpp"

namespace sortie::engine {

/// Scene loading by name: the catalog, the active scene and the one pending load. An immediate
/// load replaces the scene at the end of the frame that asked; a background one after its frames.
/// The newest request wins: an older pending one is dropped and its operation reports failed.
class SceneLoading {
  public:
    /// Loads into `stage`, whose roots `world` lists; errors go to `log`.
    SceneLoading(Logger& log, const ObjectWorld& world, SceneStage& stage)
        : log_(log), world_(world), stage_(stage) {}

    [[nodiscard]] SceneCatalog& catalog() { return catalog_; }
    void load(std::string_view name);
    LoadOperation load_in_background(std::string_view name, int frames);
    [[nodiscard]] const std::string& active_scene() const { return active_scene_; }

    /// The frame's pending-load phase. Inline, so a frame with no load waiting makes no call.
    void run_pending() {
        if (pending_) {
            run_pending_now();
        }
    }

    [[nodiscard]] bool has_pending() const { return pending_.has_value(); }

  private:
    void run_pending_now();
    struct PendingLoad {
        std::shared_ptr<LoadState> state;  ///< Null for an immediate load.
        std::string scene;
    };

    /// Marks a pending background load failed: a newer request replaces it.
    void supersede();
    void unload_old_scene();
    /// False when the scene could not be built; nothing of it is left then.
    bool replace_scene(const std::string& scene);

    Logger& log_;
    const ObjectWorld& world_;
    SceneStage& stage_;
    SceneCatalog catalog_;
    std::string active_scene_;
    std::optional<PendingLoad> pending_;
};

}  // namespace sortie::engine
