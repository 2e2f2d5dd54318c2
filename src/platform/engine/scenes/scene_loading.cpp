#include "platform/engine/scenes/scene_loading.hpp"

#include "platform/engine/engine.hpp"
#include "platform/engine/text.hpp"

namespace sortie::engine {
namespace {

std::string no_such_scene(std::string_view name) {
    return "Scene " + in_quotes(name) + " cannot be loaded: there is no scene by that name";
}

}  // namespace

void SceneLoading::load(std::string_view name) {
    if (!catalog_.contains(name)) {
        engine_.logger().error(no_such_scene(name));
        return;
    }
    pending_ = PendingLoad{nullptr, std::string(name)};
}

LoadOperation SceneLoading::load_in_background(std::string_view name, int frames) {
    auto state = std::make_shared<LoadState>(std::string(name), frames);
    if (!catalog_.contains(name)) {
        // The operation never completes, as a load that cannot finish would.
        engine_.logger().error(no_such_scene(name));
        return LoadOperation(std::move(state));
    }
    pending_ = PendingLoad{state, std::string(name)};
    return LoadOperation(std::move(state));
}

void SceneLoading::run_pending() {
    if (!pending_) {
        return;
    }
    if (pending_->state && --pending_->state->frames_left_ > 0) {
        return;
    }
    // Taken out first: building the new scene may ask for the next load.
    const PendingLoad load = *std::exchange(pending_, std::nullopt);
    replace_scene(load.scene);
    if (load.state) {
        load.state->done_ = true;
    }
}

void SceneLoading::replace_scene(const std::string& scene) {
    const std::vector<SceneObject*> old_roots = engine_.roots();
    for (SceneObject* root : old_roots) {
        if (!root->destroyed() && !root->kept_across_loads()) {
            engine_.destroy(*root);
        }
    }
    active_scene_ = scene;
    Engine::ConstructionBatch batch(engine_);
    try {
        if (!catalog_.build(engine_, scene)) {
            engine_.logger().error(no_such_scene(scene));
        }
    } catch (const std::exception& e) {
        engine_.logger().error("Scene " + in_quotes(scene) + " failed to build: " + e.what());
    }
}

}  // namespace sortie::engine
