#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/math.hpp"

namespace sortie::engine {

/// One thing drawn by the immediate-mode GUI pass, in reference-canvas units.
struct GuiCommand {
    enum class Kind { label, box, button };
    Kind kind = Kind::label;
    Rect area;
    std::string text;
};

/// The immediate-mode GUI pass: components draw through it each frame; a button reports the click
/// that landed in it since the previous pass.
class Gui {
  public:
    void label(Rect area, std::string_view text);
    void box(Rect area, std::string_view text);
    bool button(Rect area, std::string_view text);

    [[nodiscard]] const std::vector<GuiCommand>& commands() const { return commands_; }
    /// Nothing drawn last pass and no click waiting: a pass without drawers would change nothing.
    [[nodiscard]] bool idle() const { return commands_.empty() && clicks_.empty(); }

  protected:
    /// Input side: a click at a reference-canvas point, answered by the next pass.
    void queue_click(Vec2 point) { clicks_.push_back(point); }
    void begin_pass();
    void end_pass();

  private:
    std::vector<GuiCommand> commands_;
    std::vector<Vec2> clicks_;
    std::vector<Vec2> clicks_this_pass_;
};

/// The engine's side of the pass: it opens and closes each one and feeds it clicks. Drawers get
/// the Gui alone, so a drawer cannot restart the pass it draws in or click for the player.
class GuiPass final : public Gui {
  public:
    using Gui::begin_pass;
    using Gui::end_pass;
    using Gui::queue_click;
};

}  // namespace sortie::engine
