#pragma once

// The designer records of the shop scene. Plain data: each lists its fields once so scene files can
// fill them; the scene owns every object they point at.

#include <cstdint>
#include <string>

#include "platform/engine/fields.hpp"
#include "platform/engine/ref.hpp"
#include "platform/engine/ui.hpp"

namespace sortie::frontend {

/// One entry of the shop's player list.
struct PlayerAttributes {
    std::string Name;
    std::string Info;
    engine::Ref<engine::Image> imgInfo;
    engine::ObjectRef PlayerObject;
    std::int32_t Range = 0;
    std::int32_t Accurracy = 0;
    std::int32_t Damage = 0;
    /// Set while the save record's Level is below LevelRequired.
    bool Locked = false;
    std::int32_t LevelRequired = 0;

    void describe(engine::Fields& fields);
};

/// The shop's panels and labels.
struct Selection_Elements {
    engine::ObjectRef LoadingScreen;
    engine::Ref<engine::Image> Speed_Bar;
    engine::Ref<engine::Image> Handling_Bar;
    engine::Ref<engine::Image> Acceleration_Bar;
    engine::Ref<engine::Text> InfoText;
    engine::Ref<engine::Image> InfoImage;
    engine::Ref<engine::Text> RangeText;
    engine::Ref<engine::Text> AccuracyText;
    engine::Ref<engine::Text> DamageText;
    engine::Ref<engine::Button> PlayBtn;
    engine::ObjectRef NextBtn;
    engine::ObjectRef PrevBtn;
    engine::ObjectRef backPanel;

    void describe(engine::Fields& fields);
};

}  // namespace sortie::frontend
