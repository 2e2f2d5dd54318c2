/*
 * Drives small front-end components through the engine and checks what they leave in the label,
 * the preferences, the audio volume and the clock. Where start-up matters, the component is made
 * hidden, its fields are wired, and activating its object is what sets it going. Preferences set
 * beforehand stand in for what a previous run stored. After that a test moves things by stepping
 * frames, running time, pressing a button or queuing a click.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "core/pref_keys.hpp"
#include "frontend/coins_manager.hpp"
#include "frontend/gui_controller.hpp"
#include "frontend/music.hpp"
#include "frontend/soudddss.hpp"
#include "frontend/timescal.hpp"
#include "frontend_test.hpp"
#include "platform/engine/gui.hpp"
#include "platform/engine/services.hpp"

namespace sortie::frontend {
namespace {

using SmallUiTest = testing::FrontendTest;

TEST_F(SmallUiTest, SoundToggleAppliesTheStoredSwitchAndFlipsItWithItsIcon) {
    ui<Music>("Music");
    auto& toggle = hidden<soudddss>("Toggle");
    auto& button = toggle.object().add_component<engine::Button>();
    auto& icon = toggle.object().add_component<engine::Image>();
    toggle.musictoggleButton = button;
    toggle.musicOnSprite = {"sound-on"};
    toggle.musicOffSprite = {"sound-off"};
    // The handler is bound by two strings, a component name and a method name, so the compiler
    // cannot catch a mismatch; the spelling must stay in step with the component.
    button.on_press.push_back({engine::ObjectRef(toggle.object()), "soudddss", "PasueMusic", {}});

    // A stored mute waits for the first scene with a toggle.
    prefs().set_int(core::kMuted, 1);
    EXPECT_EQ(engine::AudioListener::volume(), 1.0f);
    toggle.object().set_active(true);
    engine().step();
    EXPECT_EQ(toggle.music, Music::Instance);
    EXPECT_EQ(engine::AudioListener::volume(), 0.0f);
    EXPECT_EQ(icon.sprite.name, "sound-off");

    ASSERT_TRUE(button.press());
    // The default of -1 tells a stored 0 from a key that was not written.
    EXPECT_EQ(prefs().get_int(core::kMuted, -1), 0);
    EXPECT_EQ(engine::AudioListener::volume(), 1.0f);
    EXPECT_EQ(icon.sprite.name, "sound-on");
    ASSERT_TRUE(button.press());
    EXPECT_EQ(prefs().get_int(core::kMuted, -1), 1);
    EXPECT_EQ(engine::AudioListener::volume(), 0.0f);
    EXPECT_EQ(icon.sprite.name, "sound-off");
}

TEST_F(SmallUiTest, CoinLabelReadsTheBalanceOncePerEnabling) {
    auto& coins = hidden<CoinsManager>("Coins");
    coins.coinCounterText = &ui<engine::Text>("Label", &coins.object());
    coins.object().set_active(true);
    EXPECT_EQ(coins.coinCounterText->text, "$0");

    // The frame after this change gives the label a chance to follow; it must still read $0 until
    // the object is switched off and on again.
    prefs().set_int(core::kCoins, 250);
    engine().step();
    EXPECT_EQ(coins.coinCounterText->text, "$0") << "not followed while enabled";
    coins.object().set_active(false);
    coins.object().set_active(true);
    EXPECT_EQ(coins.coinCounterText->text, "$250");
}

TEST_F(SmallUiTest, TimescalRunsAPausedClockForThreeSecondsThenStopsIt) {
    // Starting from a stopped clock means the 1.0 read below can come from nothing but the panel.
    engine::Time::set_scale(0.0f);
    auto& panel = hidden<timescal>("Briefing");
    panel.object().set_active(true);
    EXPECT_EQ(engine::Time::scale(), 1.0f);
    run_for(2.9);
    EXPECT_EQ(engine::Time::scale(), 1.0f);
    // 2.9 s and then 0.2 s bracket the three-second mark: still running at 2.9, stopped by 3.1.
    run_for(0.2);
    EXPECT_EQ(engine::Time::scale(), 0.0f);
}

TEST_F(SmallUiTest, TimescalDismissedEarlyLeavesTheClockRunning) {
    auto& panel = hidden<timescal>("Briefing");
    panel.object().set_active(true);
    run_for(1.0);
    panel.object().set_active(false);
    // By now 6 s have passed since the first showing, so a stop still pending from it would have
    // struck.
    run_for(5.0);
    EXPECT_EQ(engine::Time::scale(), 1.0f);

    // Shown again, it stops the clock three seconds after this showing, not the first.
    panel.object().set_active(true);
    run_for(2.9);
    EXPECT_EQ(engine::Time::scale(), 1.0f);
    run_for(0.2);
    EXPECT_EQ(engine::Time::scale(), 0.0f);
}

TEST_F(SmallUiTest, GuiControllerDrawsNineFormationsAndSwitchesOnAClick) {
    auto& controller = ui<GUIController>("Formations");
    ASSERT_NE(controller.formation_panel(), nullptr);
    EXPECT_EQ(controller.formation_panel()->formation_count(), 9);
    engine().step();
    ASSERT_TRUE(controller.formation_panel()->initialized());

    std::vector<engine::GuiCommand> buttons;
    for (const auto& command : engine().gui().commands()) {
        if (command.kind == engine::GuiCommand::Kind::button) {
            buttons.push_back(command);
        }
    }
    ASSERT_EQ(buttons.size(), 9U);
    EXPECT_EQ(buttons.back().text, "9");

    // Formations count from 0 while the last of the nine buttons is labelled 9, so buttons[3]
    // selects formation 3. The click lands one unit inside the corner to stay off the edge, and
    // the next step takes it from the queue.
    const engine::Rect fourth = buttons[3].area;
    host().queue_click({fourth.x + 1.0f, fourth.y + 1.0f});
    engine().step();
    EXPECT_EQ(controller.formation_panel()->current_formation(), 3);
}

}  // namespace
}  // namespace sortie::frontend
