/*
 * Finds the level controller through its tag on each call and keeps nothing between calls.
 */
#include "core/level_controller.hpp"

#include "platform/engine/engine.hpp"

namespace sortie::core {

LevelController* find_level_controller() {
    engine::SceneObject* tagged = engine::Engine::current().find_with_tag("GameController");
    if (tagged == nullptr) {
        return nullptr;
    }
    for (engine::Component* component : tagged->components()) {
        // A cross-cast from the Component base to the LevelController base of the same object.
        if (auto* controller = dynamic_cast<LevelController*>(component); controller != nullptr) {
            return controller;
        }
    }
    return nullptr;
}

}  // namespace sortie::core
