#pragma once

#include <string_view>

namespace sortie::engine {

class SceneCatalog;
class SceneObject;

/// What scene loading asks of the world it loads into: taking a root away, holding new objects'
/// lifecycles while a scene is built, and running a builder there.
class SceneStage {
  public:
    /// Destroys a root with its lifecycle, as any destroy does.
    virtual void unload(SceneObject& root) = 0;
    /// New objects wait until the matching release, so a scene starts whole or not at all.
    virtual void hold_lifecycles() = 0;
    virtual void release_lifecycles() = 0;
    /// Runs the catalog's builder of `scene` here; false when nothing knows the name.
    virtual bool build(const SceneCatalog& catalog, std::string_view scene) = 0;

  protected:
    ~SceneStage() = default;
};

}  // namespace sortie::engine
