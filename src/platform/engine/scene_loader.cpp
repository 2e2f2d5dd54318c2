#include "platform/engine/scene_loader.hpp"

#include <algorithm>

#include "platform/engine/engine.hpp"

namespace sortie::engine {

float LoadState::progress() const {
    if (done_) {
        return 1.0f;
    }
    const int total = std::max(frames_total_, 1);
    // Like any loader, it holds short of full until the switch has happened.
    return 0.9f * static_cast<float>(total - std::max(frames_left_, 0)) / static_cast<float>(total);
}

bool SceneCatalog::contains(std::string_view name) const {
    return builders_.find(name) != builders_.end() || (source_ && source_->has(name));
}

bool SceneCatalog::build(Engine& engine, std::string_view name) const {
    if (const auto it = builders_.find(name); it != builders_.end()) {
        it->second(engine);
        return true;
    }
    if (source_ && source_->has(name)) {
        source_->build(engine, name);
        return true;
    }
    return false;
}

void Engine::load_scene(std::string_view name) {
    if (!scenes_.contains(name)) {
        logger_.error("Scene \"" + std::string(name) +
                      "\" cannot be loaded: there is no scene by that name");
        return;
    }
    pending_load_ = PendingLoad{nullptr, std::string(name)};
}

LoadOperation Engine::load_scene_in_background(std::string_view name) {
    auto state = std::make_shared<LoadState>(std::string(name), config_.background_load_frames);
    if (!scenes_.contains(name)) {
        // The operation never completes, as a load that cannot finish would.
        logger_.error("Scene \"" + std::string(name) +
                      "\" cannot be loaded: there is no scene by that name");
        return LoadOperation(std::move(state));
    }
    pending_load_ = PendingLoad{state, std::string(name)};
    return LoadOperation(std::move(state));
}

void Engine::replace_scene(const std::string& scene) {
    const std::vector<SceneObject*> old_roots = roots();
    for (SceneObject* root : old_roots) {
        if (!root->destroyed_ && !root->kept_) {
            destroy(*root);
        }
    }
    active_scene_ = scene;
    ConstructionBatch batch(*this);
    try {
        if (!scenes_.build(*this, scene)) {
            logger_.error("Scene \"" + scene +
                          "\" cannot be loaded: there is no scene by that name");
        }
    } catch (const std::exception& e) {
        logger_.error("Scene \"" + scene + "\" failed to build: " + e.what());
    }
}

}  // namespace sortie::engine
