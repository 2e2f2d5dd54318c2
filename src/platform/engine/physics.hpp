#pragma once

#include "platform/engine/component.hpp"

namespace sortie::engine {

/// A sphere that reports contacts: when two colliders start to overlap, every component on both
/// objects hears on_contact once. Nothing is pushed apart; the kits decide what a contact means.
class Collider : public Component {
  public:
    static constexpr std::string_view kTypeName = "Collider";

    float radius = 0.5f;

    void describe(Fields& fields) override;
    [[nodiscard]] Collider* as_collider() final { return this; }
};

}  // namespace sortie::engine
