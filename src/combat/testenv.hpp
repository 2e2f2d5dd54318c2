#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "core/designer_gaps.hpp"
#include "platform/engine/component.hpp"
#include "platform/engine/ref.hpp"

namespace sortie::combat {

/// Test harness of a scene: hides the player at start; its handlers drop it at a test position.
class TESTENV : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "TESTENV";

    std::vector<engine::ObjectRef> spwanpostion;
    engine::ObjectRef PSELECPANEL;
    engine::ObjectRef fpsUI;

    void level1() { drop_player(1); }
    void level2() { drop_player(2); }
    void level3() { drop_player(3); }
    void level4() { drop_player(0); }

    void describe(engine::Fields& fields) override;

  protected:
    void on_start() override;

  private:
    void drop_player(std::size_t entry);

    engine::ObjectRef player_;
    core::DesignerGaps gaps_{kTypeName};
};

}  // namespace sortie::combat
