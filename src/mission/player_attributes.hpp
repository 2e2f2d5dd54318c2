#pragma once

#include "platform/engine/fields.hpp"
#include "platform/engine/ref.hpp"
#include "platform/engine/ui.hpp"

namespace sortie::mission {

/// One playable character or vehicle of the gameplay scene.
struct Player_Attributes {
    engine::ObjectRef PlayerObject;
    engine::Ref<engine::CanvasGroup> PlayerControls;

    void describe(engine::Fields& fields);
};

}  // namespace sortie::mission
