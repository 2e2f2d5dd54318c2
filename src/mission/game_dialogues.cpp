/*
 * Hands the panel, image, text and button references of the level's interface to the engine's
 * field visitor, each under its exact member name. GameController reaches several of them through
 * Game_Elements to show results, the clock and instructions.
 */
#include "mission/game_dialogues.hpp"

namespace sortie::mission {

void Game_Dialogues::describe(engine::Fields& fields) {
    fields("LevelComplete", LevelComplete);
    fields("FinalComplete", FinalComplete);
    fields("LevelFailed", LevelFailed);
    fields("ReasonObject", ReasonObject);
    fields("GameOverLogo", GameOverLogo);
    fields("GameOverText", GameOverText);
    fields("GameExit", GameExit);
    fields("PauseMenu", PauseMenu);
    fields("HelpScreen", HelpScreen);
    fields("LoadingScreen", LoadingScreen);
    fields("FillBar", FillBar);
    fields("Timer", Timer);
    fields("Timer_txt", Timer_txt);
    fields("InstructionText", InstructionText);
    fields("autoshot", autoshot);
    fields("notautoshot", notautoshot);
}

}  // namespace sortie::mission
