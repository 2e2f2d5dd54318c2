/*
 * Bundles references to a scene's panels, labels and other controls into one plain struct that can
 * be held and described as a unit. ObjectRef entries point at whole objects, while the typed Ref
 * entries point at an image, a text or a slider, so the struct owns none of what it names.
 */
#pragma once

#include "platform/engine/fields.hpp"
#include "platform/engine/ref.hpp"
#include "platform/engine/ui.hpp"

namespace sortie::mission {

/// The gameplay scene's panels and labels the level controller drives.
struct Game_Dialogues {
    engine::ObjectRef LevelComplete;
    engine::ObjectRef FinalComplete;
    engine::ObjectRef LevelFailed;
    engine::ObjectRef ReasonObject;
    engine::Ref<engine::Image> GameOverLogo;
    engine::Ref<engine::Text> GameOverText;
    engine::ObjectRef GameExit;
    engine::ObjectRef PauseMenu;
    engine::ObjectRef HelpScreen;
    engine::ObjectRef LoadingScreen;
    engine::Ref<engine::Slider> FillBar;
    engine::ObjectRef Timer;
    engine::Ref<engine::Text> Timer_txt;
    engine::Ref<engine::Text> InstructionText;
    engine::ObjectRef autoshot;
    engine::ObjectRef notautoshot;

    void describe(engine::Fields& fields);
};

}  // namespace sortie::mission
