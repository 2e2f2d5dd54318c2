/*
 * Carries one pending load from request to finished scene. A request checks the catalog, fails the
 * background load it displaces and fills the single pending slot. The per-frame phase counts that
 * load down, takes it out, clears the old roots and builds the new scene with lifecycles held. A
 * failed build loses the roots it made and leaves no active scene, and the outcome lands in the
 * state shared with the caller's operation.
 */
#include "platform/engine/scenes/scene_loading.hpp"

#include <algorithm>

#include "platform/engine/scene_object.hpp"
#include "platform/engine/text.hpp"

namespace sortie::engine {
namespace {

/// Rounds of destroying the old scene: its on_destroy may make objects, which go too.
constexpr int kMostUnloadRounds = 8;

std::string no_such_scene(std::string_view name) {
    return "Scene " + in_quotes(name) + " cannot be loaded: there is no scene by that name";
}

}  // namespace

void SceneLoading::load(std::string_view name) {
    // An unknown name is refused before supersede(), so a load already pending goes on
    // undisturbed.
    if (!catalog_.contains(name)) {
        log_.error(no_such_scene(name));
        return;
    }
    supersede();
    pending_ = PendingLoad{nullptr, std::string(name)};
}

LoadOperation SceneLoading::load_in_background(std::string_view name, int frames) {
    auto state = std::make_shared<LoadState>(std::string(name), frames);
    if (!catalog_.contains(name)) {
        log_.error(no_such_scene(name));
        state->failed_ = true;
        return LoadOperation(std::move(state));
    }
    supersede();
    pending_ = PendingLoad{state, std::string(name)};
    return LoadOperation(std::move(state));
}

void SceneLoading::supersede() {
    if (pending_ && pending_->state) {
        pending_->state->failed_ = true;
    }
}

void SceneLoading::run_pending_now() {
    // An immediate load has no state and runs on the first pass. A background one with 3 frames
    // returns at 2 and 1 left and switches on its third pass.
    if (pending_->state && --pending_->state->frames_left_ > 0) {
        return;
    }
    // Taken out first: building the new scene may ask for the next load.
    const PendingLoad load = *std::exchange(pending_, std::nullopt);
    const bool built = replace_scene(load.scene);
    if (load.state) {
        (built ? load.state->done_ : load.state->failed_) = true;
    }
}

void SceneLoading::unload_old_scene() {
    for (int round = 0; round < kMostUnloadRounds; ++round) {
        bool destroyed_any = false;
        for (SceneObject* root : world_.roots()) {
            if (!root->kept_across_loads()) {
                stage_.unload(*root);
                destroyed_any = true;
            }
        }
        if (!destroyed_any) {
            return;
        }
    }
    for (SceneObject* root : world_.roots()) {
        if (!root->kept_across_loads()) {
            log_.error(in_quotes(root->path()) +
                       " outlives the scene change: the old scene's on_destroy kept "
                       "making objects");
        }
    }
}

bool SceneLoading::replace_scene(const std::string& scene) {
    unload_old_scene();
    // The roots that survived, so a failed build can tell them from what the builder made.
    std::vector<ObjectId> kept;
    for (const SceneObject* root : world_.roots()) {
        kept.push_back(root->id());
    }
    active_scene_ = scene;
    stage_.hold_lifecycles();
    // Releases the hold on each way out of the function, and so after the cleanup of a failed
    // build rather than before it.
    struct Release {
        SceneStage& stage;
        ~Release() { stage.release_lifecycles(); }
    } release{stage_};
    std::string failure;
    try {
        if (!stage_.build(catalog_, scene)) {
            failure = no_such_scene(scene);
        }
    } catch (const std::exception& e) {
        failure = "Scene " + in_quotes(scene) + " failed to build: " + e.what();
    } catch (...) {
        failure = "Scene " + in_quotes(scene) + " failed to build";
    }
    if (failure.empty()) {
        return true;
    }
    // No half-built scene is left running: what the builder made goes before it ever runs, and
    // no scene is active.
    log_.error(failure);
    for (SceneObject* root : world_.roots()) {
        if (std::find(kept.begin(), kept.end(), root->id()) == kept.end()) {
            stage_.unload(*root);
        }
    }
    active_scene_.clear();
    return false;
}

}  // namespace sortie::engine
