#pragma once

#include <cstdint>

namespace sortie::engine {
class Gui;
}

namespace sortie::kits {

/// The formation-switch panel of the grid, path and selection kit: a row of numbered formation
/// buttons drawn in the immediate-mode GUI pass; pressing one makes it the current formation.
class FormationPanel {
  public:
    explicit FormationPanel(std::int32_t formation_count);

    /// Ready to draw, with formation 0 current.
    void Initialize();
    /// Draws the panel; does nothing before Initialize().
    void Draw(engine::Gui& gui);

    [[nodiscard]] std::int32_t formation_count() const { return formation_count_; }
    [[nodiscard]] std::int32_t current_formation() const { return current_; }
    [[nodiscard]] bool initialized() const { return initialized_; }

  private:
    std::int32_t formation_count_;
    std::int32_t current_ = 0;
    bool initialized_ = false;
};

}  // namespace sortie::kits
