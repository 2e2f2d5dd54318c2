#pragma once

#include <string_view>

#include "platform/engine/component.hpp"
#include "platform/engine/ref.hpp"
#include "platform/engine/sequence.hpp"

namespace sortie::mission {

/// The cut scene before a level: 52 real seconds or a skip, then the cover, an ad and the level.
class CutScenManagerScripts : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "CutScenManagerScripts";

    engine::ObjectRef LoadingPanel;

    void skip();
    void NExtSce();

    void describe(engine::Fields& fields) override;

  protected:
    void on_start() override;

  private:
    engine::Sequence wait();
    void cover_and_leave();
};

}  // namespace sortie::mission
