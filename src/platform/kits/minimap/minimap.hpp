#pragma once

#include <string_view>
#include <vector>

#include "platform/engine/assets.hpp"
#include "platform/engine/component.hpp"
#include "platform/engine/math.hpp"
#include "platform/engine/ref.hpp"

namespace sortie::kits {

/// Something the minimap shows: its object carries a marker until the marker is removed.
class MinimapItem : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "MinimapItem";

    engine::Sprite marker;
    engine::Color color = engine::Color::red();

    [[nodiscard]] bool has_marker() const { return shown_; }
    /// Takes the marker off the map at once, not at the next redraw.
    void RemoveMarker() { shown_ = false; }
    void ShowMarker() { shown_ = true; }

    void describe(engine::Fields& fields) override;

  private:
    bool shown_ = true;
};

/// The map in the corner: the markers within `range` of its centre object, placed relative to it.
class Minimap : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Minimap";

    engine::ObjectRef center;
    float range = 50.0f;

    struct Marker {
        /// Ground-plane offset from the centre: x to the east, y to the north.
        engine::Vec2 offset;
        engine::Sprite sprite;
        engine::Color color;
    };
    /// What the map shows now, in scene order.
    [[nodiscard]] std::vector<Marker> markers() const;

    void describe(engine::Fields& fields) override;
};

}  // namespace sortie::kits
