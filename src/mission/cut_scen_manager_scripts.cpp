/*
 * Waits in a sequence started with the scene, or reacts to a skip; both paths meet in
 * cover_and_leave, which shows the panel, asks for an ad and schedules the load of the gameplay
 * scene.
 */
#include "mission/cut_scen_manager_scripts.hpp"

#include "platform/engine/fields.hpp"
#include "platform/engine/scene_object.hpp"
#include "platform/engine/services.hpp"
#include "services/ad_manager.hpp"

namespace sortie::mission {

namespace {

// An unset or vanished reference is ignored, so a scene without a loading panel still moves on.
void set_shown(const engine::ObjectRef& object, bool shown) {
    if (engine::SceneObject* target = object.get()) {
        target->set_active(shown);
    }
}

}  // namespace

void CutScenManagerScripts::describe(engine::Fields& fields) {
    fields("LoadingPanel", LoadingPanel);
    fields.handler("skip", [this] { skip(); });
}

void CutScenManagerScripts::on_start() {
    start_sequence([this] { return wait(); });
}

engine::Sequence CutScenManagerScripts::wait() {
    co_await engine::wait::real_seconds(52.0);
    cover_and_leave();
}

void CutScenManagerScripts::skip() {
    // The running wait goes on; whichever load comes first replaces the scene.
    cover_and_leave();
}

void CutScenManagerScripts::cover_and_leave() {
    set_shown(LoadingPanel, true);
    services::AdManager::ShowInterstitial();
    // The four-second delay keeps the panel up before the scene is replaced.
    schedule("NExtSce", 4.0, [this] { NExtSce(); });
}

void CutScenManagerScripts::NExtSce() {
    engine::SceneLoader::load("GamePlay");
}

}  // namespace sortie::mission
