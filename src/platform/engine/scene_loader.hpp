#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/sequence.hpp"

namespace sortie::engine {

class Engine;

/// Shared state of one background load.
class LoadState {
  public:
    explicit LoadState(std::string scene, int frames)
        : scene_(std::move(scene)), frames_left_(frames) {}

    [[nodiscard]] const std::string& scene() const { return scene_; }
    [[nodiscard]] bool done() const { return done_; }
    [[nodiscard]] bool failed() const { return failed_; }
    [[nodiscard]] float progress() const;

  private:
    // Only the loading that made it moves it on or ends it; everyone else reads.
    friend class SceneLoading;
    std::string scene_;
    int frames_left_;
    int frames_total_ = frames_left_;
    bool done_ = false;
    bool failed_ = false;
};

/// A further place scenes come from (the scene files), asked after the builders registered in code.
class SceneSource {
  public:
    virtual ~SceneSource() = default;
    [[nodiscard]] virtual bool has(std::string_view name) const = 0;
    /// Builds the scene's objects into the engine; errors become log lines.
    virtual void build(Engine& engine, std::string_view name) const = 0;
};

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
    /// Builds the scene; false when nothing knows the name.
    bool build(Engine& engine, std::string_view name) const;

  private:
    std::map<std::string, std::shared_ptr<const Builder>, std::less<>> builders_;
    std::shared_ptr<const SceneSource> source_;
};

}  // namespace sortie::engine
