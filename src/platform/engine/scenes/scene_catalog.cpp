/*
 * Answers scene lookups by name, trying the builders registered in code before the source, so a
 * registered builder hides a source scene of the same name.
 */
#include "platform/engine/scenes/scene_catalog.hpp"

namespace sortie::engine {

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
        // Held during the build, which may itself replace or clear the source.
        const std::shared_ptr<const SceneSource> source = source_;
        source->build(engine, name);
        return true;
    }
    return false;
}

}  // namespace sortie::engine
