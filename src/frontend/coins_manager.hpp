#pragma once

#include <string_view>

#include "platform/engine/component.hpp"
#include "platform/engine/ref.hpp"
#include "platform/engine/ui.hpp"

namespace sortie::frontend {

/// Shows the coin balance each time its object is shown.
class CoinsManager : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "CoinsManager";

    engine::Ref<engine::Text> coinCounterText;

    void describe(engine::Fields& fields) override;

  protected:
    void on_enable() override;
};

}  // namespace sortie::frontend
