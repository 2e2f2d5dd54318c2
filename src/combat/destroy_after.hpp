#pragma once

#include <string_view>

#include "platform/engine/component.hpp"

namespace sortie::combat {

/// Removes its object after a fixed lifetime.
class destroyAfter : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "destroyAfter";

    /// Seconds of game time.
    float destroyTime = 5.0f;
    float timer = 0.0f;

    void describe(engine::Fields& fields) override;

  protected:
    void on_update() override;
};

}  // namespace sortie::combat
