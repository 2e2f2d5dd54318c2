#pragma once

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
    /// Ratings 0 to 100, shown as bars filled to value / 100.
    std::int32_t Range = 0;
    std::int32_t Accurracy = 0;
    std::int32_t Damage = 0;
    /// Set by the shop while the save record's Level is below `LevelRequired`.
    bool Locked = false;
    std::int32_t LevelRequired = 0;

    void describe(engine::Fields& fields) {
        fields("Name", Name);
        fields("Info", Info);
        fields("imgInfo", imgInfo);
        fields("PlayerObject", PlayerObject);
        fields("Range", Range);
        fields("Accurracy", Accurracy);
        fields("Damage", Damage);
        fields("Locked", Locked);
        fields("LevelRequired", LevelRequired);
    }
};

/// The shop's user-interface elements.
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
    /// Not interactable while the shown entry is locked.
    engine::Ref<engine::Button> PlayBtn;
    engine::ObjectRef NextBtn;
    engine::ObjectRef PrevBtn;
    engine::ObjectRef backPanel;

    void describe(engine::Fields& fields) {
        fields("LoadingScreen", LoadingScreen);
        fields("Speed_Bar", Speed_Bar);
        fields("Handling_Bar", Handling_Bar);
        fields("Acceleration_Bar", Acceleration_Bar);
        fields("InfoText", InfoText);
        fields("InfoImage", InfoImage);
        fields("RangeText", RangeText);
        fields("AccuracyText", AccuracyText);
        fields("DamageText", DamageText);
        fields("PlayBtn", PlayBtn);
        fields("NextBtn", NextBtn);
        fields("PrevBtn", PrevBtn);
        fields("backPanel", backPanel);
    }
};

}  // namespace sortie::frontend
