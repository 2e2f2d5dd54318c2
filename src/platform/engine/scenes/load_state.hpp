#pragma once

#include <string>

namespace sortie::engine {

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
    // Only the loading that made it moves it on or ends it; a waiter only reads.
    friend class SceneLoading;
    std::string scene_;
    int frames_left_;
    int frames_total_ = frames_left_;
    bool done_ = false;
    bool failed_ = false;
};

}  // namespace sortie::engine
