/*
 * Declares a component that owns one formation panel and passes the engine's create, start and GUI
 * calls on to it.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/engine/component.hpp"
#include "platform/kits/formation/formation_panel.hpp"

namespace sortie::frontend {

/// Drives the formation-switch panel in the GUI pass.
class GUIController : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "GUIController";
    static constexpr std::int32_t kFormationCount = 9;

    // Null until on_create has run. The component keeps ownership, so the pointer must not be
    // deleted or kept beyond the component's life.
    [[nodiscard]] const kits::FormationPanel* formation_panel() const {
        return formationHandler.get();
    }

  protected:
    void on_create() override;
    void on_start() override;
    void on_gui(engine::Gui& gui) override;

  private:
    std::unique_ptr<kits::FormationPanel> formationHandler;
};

}  // namespace sortie::frontend
