#pragma once

#include <string_view>

namespace sortie::engine {

class Engine;

/// A further place scenes come from (the scene files), asked after the builders registered in code.
class SceneSource {
  public:
    virtual ~SceneSource() = default;
    [[nodiscard]] virtual bool has(std::string_view name) const = 0;
    /// Builds the scene's objects into the engine; errors become log lines.
    virtual void build(Engine& engine, std::string_view name) const = 0;
};

}  // namespace sortie::engine
