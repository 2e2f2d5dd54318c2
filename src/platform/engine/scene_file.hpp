#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/component_registry.hpp"
#include "platform/engine/scenes/scene_source.hpp"

namespace sortie::engine {

class Engine;

/// A fault in a content file: where it is and what is wrong.
struct ContentError {
    std::string file;
    std::string object_path;
    /// "Type.field" for a component field, the member name for an object's own settings.
    std::string field;
    std::string message;

    friend bool operator==(const ContentError&, const ContentError&) = default;
};

/// "content/scenes/GamePlay.json: Canvas/LevelComplete: Text.colour: unknown field"; empty parts
/// are left out.
std::string to_string(const ContentError& error);

/// The largest scene file read: the shipped ones are under 200 KiB, and a parsed file costs
/// about twenty times its size in memory, so anything this big is refused before it is read.
inline constexpr std::size_t kMaxSceneFileBytes = 16u << 20;

/// Builds the scene file's objects and templates into the engine. Everything that can be built is,
/// past any number of errors; the errors are returned. Never throws for anything the file holds.
///
/// File: {"objects": [object...], "templates": [object...]}, an object being
/// {"name", "tag"?, "active"?, "position"?, "rotation"?, "components"?: [{"type", "enabled"?,
/// fields...}], "children"?: [object...]}. A reference is an object path from a root
/// ("Canvas/LevelComplete"), "path:Type" for a component, and "@Template/child" for objects in
/// templates.
std::vector<ContentError> load_scene_file(Engine& engine, const std::filesystem::path& file,
                                          const ComponentRegistry& registry);

/// A plain file stem (letters, digits, '_', '-', '.', spaces; no leading '.', no ".."), so a scene
/// name never reaches outside the scene directory.
[[nodiscard]] bool is_valid_scene_name(std::string_view name);

/// Scenes from `<directory>/<SceneName>.json`. Each file is parsed once and kept, and parsed again
/// only when it has changed on disk since.
class SceneFileSource : public SceneSource {
  public:
    SceneFileSource(std::filesystem::path directory, ComponentRegistry registry);

    [[nodiscard]] bool has(std::string_view name) const override;
    /// Every content error becomes an error line.
    void build(Engine& engine, std::string_view name) const override;

  private:
    [[nodiscard]] std::filesystem::path file_of(std::string_view name) const;

    struct ParsedFiles;

    std::filesystem::path directory_;
    ComponentRegistry registry_;
    std::shared_ptr<ParsedFiles> parsed_;
};

}  // namespace sortie::engine
