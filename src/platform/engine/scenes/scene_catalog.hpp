#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/scenes/scene_source.hpp"

namespace sortie::engine {

class Engine;

/// Scenes by name: builders registered in code (tests build small scenes this way), then the
/// source.
class SceneCatalog {
  public:
    using Builder = std::function<void(Engine&)>;

    /// Replaces any builder of that name; one running now finishes first, since it is held while
    /// it runs.
    void add(std::string name, Builder builder) {
        builders_[std::move(name)] = std::make_shared<const Builder>(std::move(builder));
    }
    /// Forgets every builder and the source.
    void clear() {
        builders_.clear();
        source_.reset();
    }
    void set_source(std::shared_ptr<const SceneSource> source) { source_ = std::move(source); }
    [[nodiscard]] bool contains(std::string_view name) const;
    /// Builds the scene into `engine`; false when nothing knows the name.
    bool build(Engine& engine, std::string_view name) const;

  private:
    std::map<std::string, std::shared_ptr<const Builder>, std::less<>> builders_;
    std::shared_ptr<const SceneSource> source_;
};

}  // namespace sortie::engine
