#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sortie::device {

/// Hands links to the desktop's opener. Only the schemes the game links to are passed on, each
/// link as one argument to the opener program, never through a shell. Until launching is switched
/// on (the window does it) links are only recorded, so tests and headless runs start nothing.
class LinkOpener {
  public:
    /// The process's opener; a fresh one, launching nothing, after each engine reset.
    static LinkOpener& current();

    /// market://, https:// and http:// links; the scheme in any case.
    [[nodiscard]] static bool is_allowed(std::string_view link);

    /// True when the link was handed on (or would have been, with launching off). With launching
    /// on, every link gets a log line, opened or not; a store (market://) link is not handed to
    /// a desktop's opener, which has no store app to give it to.
    bool open(const std::string& link);

    void set_launch_enabled(bool enabled) { launch_enabled_ = enabled; }
    /// The program that opens links; looked up on PATH.
    void set_opener_program(std::string program) { program_ = std::move(program); }

    [[nodiscard]] const std::vector<std::string>& opened() const { return opened_; }
    [[nodiscard]] const std::vector<std::string>& refused() const { return refused_; }

  private:
    bool launch(const std::string& link) const;

    bool launch_enabled_ = false;
    std::string program_ = "xdg-open";
    std::vector<std::string> opened_;
    std::vector<std::string> refused_;
};

}  // namespace sortie::device
