#pragma once

#include "platform/engine/component_registry.hpp"

namespace sortie::app {

/// Every component kind a scene file may name: the engine's, the kits' and the game's.
[[nodiscard]] engine::ComponentRegistry game_component_registry();

}  // namespace sortie::app
