#pragma once

namespace sortie::engine {
class ComponentRegistry;
}

namespace sortie::kits {

/// Adds every component kind the kits provide, under the names scene files use.
void register_kit_components(engine::ComponentRegistry& registry);

}  // namespace sortie::kits
