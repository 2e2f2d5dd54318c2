#pragma once

#include "platform/engine/component_registry.hpp"

namespace sortie::game {

/// Every component kind a scene file may name: the engine's, the kits' and the game's. Every run
/// that loads scene files builds it, so it also hands the core the services' loss feedback.
[[nodiscard]] engine::ComponentRegistry game_component_registry();

}  // namespace sortie::game
