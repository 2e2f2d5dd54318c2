/*
 * Reports how far a background load has come, turns a scene name into built objects, with builders
 * registered in code taking precedence over the source, and hands the engine's load requests to
 * its scene loading.
 */
#include "platform/engine/scene_loader.hpp"

#include <algorithm>

#include "platform/engine/engine.hpp"

namespace sortie::engine {

float LoadState::progress() const {
    if (done_) {
        return 1.0f;
    }
    // With 4 frames in total and 1 left the result is 0.9 * 3 / 4 = 0.675. The floor of 1 keeps a
    // load of zero frames from dividing by zero.
    const int total = std::max(frames_total_, 1);
    // Like any loader, it holds short of full until the switch has happened.
    return 0.9f * static_cast<float>(total - std::max(frames_left_, 0)) / static_cast<float>(total);
}

bool SceneCatalog::contains(std::string_view name) const {
    return builders_.find(name) != builders_.end() || (source_ && source_->has(name));
}

bool SceneCatalog::build(Engine& engine, std::string_view name) const {
    if (const auto it = builders_.find(name); it != builders_.end()) {
        const std::shared_ptr<const Builder> builder = it->second;
        (*builder)(engine);
        return true;
    }
    if (source_ && source_->has(name)) {
        // This copy keeps the source alive if the build clears or replaces it in the catalog.
        const std::shared_ptr<const SceneSource> source = source_;
        source->build(engine, name);
        return true;
    }
    return false;
}

void Engine::load_scene(std::string_view name) {
    scene_loading_.load(name);
}

LoadOperation Engine::load_scene_in_background(std::string_view name) {
    return scene_loading_.load_in_background(name, config_.background_load_frames);
}

}  // namespace sortie::engine
