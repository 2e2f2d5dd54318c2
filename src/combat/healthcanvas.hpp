#pragma once

#include <string_view>

#include "platform/engine/component.hpp"
#include "platform/engine/ref.hpp"
#include "platform/engine/ui.hpp"

namespace sortie::combat {

/// The enemy health bar: follows the hit points enemies publish; a full bar is 200.
class HEALTHCANVAS : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "HEALTHCANVAS";

    static constexpr float kFullBar = 200.0f;

    engine::Ref<engine::Image> healthfill;
    float maxhealth = 0.0f;
    float currenthealth = 0.0f;

    void describe(engine::Fields& fields) override;

  protected:
    void on_start() override;
    void on_update() override;
};

}  // namespace sortie::combat
