/*
 * Lists the fields of the two shop records under the names by which scene files fill them.
 */
#include "frontend/shop_records.hpp"

namespace sortie::frontend {

void PlayerAttributes::describe(engine::Fields& fields) {
    fields("Name", Name);
    fields("Info", Info);
    fields("imgInfo", imgInfo);
    fields("PlayerObject", PlayerObject);
    fields("Range", Range);
    // The string is a key in scene data, so its spelling must match the files; correcting it here
    // alone would leave the rating unfilled.
    fields("Accurracy", Accurracy);
    fields("Damage", Damage);
    // A value from the scene lasts only until the shop shows the entry and works the lock out from
    // LevelRequired.
    fields("Locked", Locked);
    fields("LevelRequired", LevelRequired);
}

void Selection_Elements::describe(engine::Fields& fields) {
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

}  // namespace sortie::frontend
