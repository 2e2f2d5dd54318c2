// The shipped scenes in the window, checked the way a player would see them: by the pixels drawn
// and the state the game reaches, never by a picture kept from an earlier run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "app/window_command.hpp"
#include "client/client.hpp"
#include "client/world_view.hpp"
#include "core/game_manager.hpp"
#include "core/pref_keys.hpp"
#include "fresh_engine.hpp"
#include "game/content_dir.hpp"
#include "game/game_components.hpp"
#include "mission/game_play_manager.hpp"
#include "platform/ads/sdk.hpp"
#include "platform/engine/scene_file.hpp"
#include "platform/engine/services.hpp"
#include "platform/engine/ui.hpp"
#include "platform/kits/shooter/enemy.hpp"
#include "platform/kits/shooter/player.hpp"
#include "services/ad_manager.hpp"
#include "shipped_game.hpp"
#include "temp_dir.hpp"

namespace sortie::client {
namespace {

using engine::Button;
using engine::Rect;
using engine::RectTransform;
using engine::SceneObject;

/// Distinct colours in a rectangle of the picture: flat ground has a handful, drawn text dozens.
std::size_t colours_in(const Picture& picture, Rect area) {
    std::set<std::uint32_t> colours;
    for (int y = static_cast<int>(area.y); y < static_cast<int>(area.y + area.height); ++y) {
        for (int x = static_cast<int>(area.x); x < static_cast<int>(area.x + area.width); ++x) {
            colours.insert(picture.pixel(x, y));
        }
    }
    return colours.size();
}

/// Pixels in a rectangle of the picture that differ from `colour`.
float pixels_unlike(const Picture& picture, Rect area, std::uint32_t colour) {
    float count = 0.0f;
    for (int y = static_cast<int>(area.y); y < static_cast<int>(area.y + area.height); ++y) {
        for (int x = static_cast<int>(area.x); x < static_cast<int>(area.x + area.width); ++x) {
            count += picture.pixel(x, y) != colour ? 1.0f : 0.0f;
        }
    }
    return count;
}

std::string label_of(const Button& button) {
    const auto* text = button.object().get_component_in_children<engine::Text>();
    return text != nullptr ? text->text : std::string();
}

class ContentTest : public ShippedGameTest {
  protected:
    void SetUp() override {
        ShippedGameTest::SetUp();
        open_window();
    }

    /// Frames until `done` holds; false when it never does within `limit` frames.
    template <class Done>
    bool run_until(Done done, int limit = 1200) {
        for (int i = 0; i < limit; ++i) {
            window_->frame();
            if (done()) {
                return true;
            }
        }
        return false;
    }
    bool reach(const std::string& scene) {
        return run_until([&] { return engine().active_scene_name() == scene; });
    }

    Button* pressable(const std::string& label) const {
        for (Button* button : engine::pressable_buttons(engine())) {
            if (label_of(*button) == label) {
                return button;
            }
        }
        return nullptr;
    }

    /// From the main menu into the gameplay scene at `level`, as level selection sends a player.
    [[nodiscard]] bool open_level(std::int32_t level) {
        if (!reach("MainMenu")) {
            return false;
        }
        core::GameManager::Instance().CurrentLevel = level;
        engine().load_scene("GamePlay");
        return reach("GamePlay");
    }

    /// Frames until the briefing is gone, its Start pressed once it has stopped the clock.
    [[nodiscard]] bool start_level_past_briefing() {
        return run_until([&] {
            if (Button* start = pressable("Start");
                start != nullptr && engine().clock().scale == 0.0f) {
                click(*start);
            }
            return engine().find("Canvas/Briefing") == nullptr;
        });
    }

    void click(const Button& button) {
        const Rect area = button.object().get_component<RectTransform>()->canvas_rect();
        ScriptEvent event;
        event.kind = ScriptEvent::Kind::click;
        event.point = {area.x + area.width / 2.0f, area.y + area.height / 2.0f};
        window_->give(event);
    }

    /// Moves the pointer onto the live enemy nearest the player, as a player aiming would.
    void aim_at_nearest_enemy(const kits::ShooterPlayer& player) {
        const engine::Vec3 at = player.transform().position();
        const kits::ShooterEnemy* nearest = nullptr;
        float best = 1e9f;
        for (const kits::ShooterEnemy* enemy :
             engine().find_objects_of_type<kits::ShooterEnemy>()) {
            const float distance = engine::Vec3::distance(enemy->transform().position(), at);
            if (!enemy->dead() && distance < best) {
                best = distance;
                nearest = enemy;
            }
        }
        if (nearest != nullptr) {
            ScriptEvent aim;
            aim.kind = ScriptEvent::Kind::move;
            aim.point = WorldView::to_canvas(nearest->transform().position(), at);
            window_->give(aim);
        }
    }
};

TEST_F(ContentTest, TheMainMenuDrawsItsButtonsAndPlayLeadsToModeSelection) {
    ASSERT_TRUE(reach("MainMenu"));
    window_->frame();
    const Picture picture = window_->capture();
    const std::vector<Button*> buttons = engine::pressable_buttons(engine());
    ASSERT_FALSE(buttons.empty());
    for (const Button* button : buttons) {
        SCOPED_TRACE(button->object().path());
        const Rect area = button->object().get_component<RectTransform>()->canvas_rect();
        // Most of its face differs from what lies just outside it, whatever its shape.
        const std::uint32_t outside =
            picture.pixel(static_cast<int>(area.x) - 4, static_cast<int>(area.y) - 4);
        EXPECT_GT(pixels_unlike(picture, area, outside), area.width * area.height / 2);
        if (!label_of(*button).empty()) {
            EXPECT_GT(colours_in(picture, area), 12U);
        }
    }

    Button* play = pressable("Play");
    ASSERT_NE(play, nullptr);
    click(*play);
    EXPECT_TRUE(reach("modeSelection"));
}

TEST_F(ContentTest, AGameplayFrameShowsTheClockTheCoinsAndAnEnemy) {
    ASSERT_TRUE(open_level(3));  // a timed level
    ASSERT_TRUE(start_level_past_briefing());
    ASSERT_TRUE(run_until([&] {
        const auto enemies = engine().find_objects_of_type<kits::ShooterEnemy>();
        return engine().clock().scale > 0.0f && engine().find("Canvas/HUD/Timer") != nullptr &&
               std::any_of(enemies.begin(), enemies.end(),
                           [](const kits::ShooterEnemy* e) { return !e->dead(); });
    }));
    window_->frame();
    const Picture picture = window_->capture();

    const SceneObject* clock = engine().find("Canvas/HUD/Timer/Text");
    ASSERT_NE(clock, nullptr);
    EXPECT_TRUE(std::regex_match(clock->get_component<engine::Text>()->text,
                                 std::regex("[0-9]{2}:[0-9]{2}")));
    EXPECT_GT(colours_in(picture, clock->get_component<RectTransform>()->canvas_rect()), 12U);

    const SceneObject* coins = engine().find("Canvas/HUD/Coins");
    ASSERT_NE(coins, nullptr);
    EXPECT_THAT(coins->get_component<engine::Text>()->text, ::testing::EndsWith("$"));
    EXPECT_GT(colours_in(picture, coins->get_component<RectTransform>()->canvas_rect()), 12U);

    // Most living enemies in view are drawn red where the world puts them: one alone could stand
    // on red scenery (a car, a barrier) and pass undrawn; one under the HUD shows none.
    const engine::Vec3 focus = WorldView::player(engine())->transform().position();
    int in_view = 0;
    int drawn = 0;
    for (const kits::ShooterEnemy* enemy : engine().find_objects_of_type<kits::ShooterEnemy>()) {
        const engine::Vec2 at = WorldView::to_canvas(enemy->transform().position(), focus);
        const int x = static_cast<int>(at.x);
        const int y = static_cast<int>(at.y);
        if (enemy->dead() || x < 0 || y < 0 || x >= picture.width || y >= picture.height) {
            continue;
        }
        ++in_view;
        const std::uint32_t pixel = picture.pixel(x, y);
        const auto red = pixel >> 24U;
        const auto green = (pixel >> 16U) & 0xFFU;
        drawn += red > 150 && green < 100 ? 1 : 0;
    }
    EXPECT_GE(in_view, 2);
    EXPECT_GT(2 * drawn, in_view) << drawn << " of " << in_view << " drawn";
}

TEST_F(ContentTest, AimingWithThePointerAndTappingSpaceKillsEnemies) {
    ASSERT_TRUE(open_level(2));
    // Like a player: read the briefing, start, then keep the pointer on the nearest enemy.
    ASSERT_TRUE(start_level_past_briefing());
    ScriptEvent fire;
    fire.kind = ScriptEvent::Kind::key_tap;
    fire.key = "Space";
    int frames = 0;
    const bool killed = run_until(
        [&] {
            kits::ShooterPlayer* player = WorldView::player(engine());
            if (player == nullptr) {
                return false;
            }
            player->Heal(player->max_hit_points);
            aim_at_nearest_enemy(*player);
            // A shot per tap: the gun fires once per pull until automatic fire is on.
            if (++frames % 10 == 0) {
                window_->give(fire);
            }
            return mission::GamePlayManager::Totalkills > 0;
        },
        3000);
    EXPECT_TRUE(killed);
}

TEST_F(ContentTest, LevelOneWaitsWhileANewPlayerReadsAndIsWonByAimedShots) {
    ASSERT_TRUE(open_level(1));
    kits::ShooterPlayer* player = WorldView::player(engine());
    ASSERT_NE(player, nullptr);
    const float full = player->hit_points;

    // Five seconds on every prompt and on the whole briefing before pressing on, as a reader does.
    constexpr int kReadingFrames = 300;
    for (const char* label : {"Got it", "Got it", "Got it", "Start"}) {
        SCOPED_TRACE(label);
        ASSERT_TRUE(run_until([&] { return pressable(label) != nullptr; }, 600));
        for (int i = 0; i < kReadingFrames; ++i) {
            window_->frame();
        }
        Button* button = pressable(label);
        ASSERT_NE(button, nullptr);
        click(*button);
        window_->frame();
    }
    EXPECT_EQ(engine().find("Canvas/Briefing"), nullptr);
    EXPECT_FLOAT_EQ(player->hit_points, full);

    ScriptEvent fire;
    fire.kind = ScriptEvent::Kind::key_tap;
    fire.key = "Space";
    int frames = 0;
    const bool won = run_until(
        [&] {
            aim_at_nearest_enemy(*player);
            if (++frames % 12 == 0) {
                window_->give(fire);
            }
            const SceneObject* result = engine().find("Canvas/LevelComplete");
            return player->dead() || (result != nullptr && result->active_self());
        },
        3600);
    EXPECT_TRUE(won);
    EXPECT_FALSE(player->dead());
}

TEST_F(ContentTest, AClickOnAnEnemyShootsThatEnemyWhereverThePointerWasBefore) {
    ASSERT_TRUE(open_level(2));
    ASSERT_TRUE(start_level_past_briefing());
    window_->frame();
    const engine::Vec3 at = WorldView::player(engine())->transform().position();
    std::vector<kits::ShooterEnemy*> enemies = engine().find_objects_of_type<kits::ShooterEnemy>();
    ASSERT_GE(enemies.size(), 2U);
    std::vector<float> before;
    for (const kits::ShooterEnemy* enemy : enemies) {
        before.push_back(enemy->hit_points);
    }
    // The pointer rests on one enemy, then a click lands on another.
    ScriptEvent rest;
    rest.kind = ScriptEvent::Kind::move;
    rest.point = WorldView::to_canvas(enemies[1]->transform().position(), at);
    window_->give(rest);
    window_->frame();
    ScriptEvent shot;
    shot.kind = ScriptEvent::Kind::click;
    shot.point = WorldView::to_canvas(enemies[0]->transform().position(), at);
    window_->give(shot);
    window_->frame();
    EXPECT_LT(enemies[0]->hit_points, before[0]);
    for (std::size_t i = 1; i < enemies.size(); ++i) {
        EXPECT_FLOAT_EQ(enemies[i]->hit_points, before[i]) << enemies[i]->object().path();
    }
}

TEST_F(ContentTest, TheBriefingTypesWhileItsPanelHoldsTheClockAndLeavesWithIt) {
    ASSERT_TRUE(open_level(2));
    ASSERT_TRUE(run_until([&] { return engine().clock().scale == 0.0f && pressable("Start"); }));
    const auto orders = [&]() -> std::string {
        const SceneObject* typed = engine().find("Canvas/Briefing/Orders");
        return typed != nullptr ? typed->get_component<engine::Text>()->text : "(hidden)";
    };
    const std::size_t typed_then = orders().size();
    for (int i = 0; i < 120; ++i) {
        window_->frame();
    }
    EXPECT_GT(orders().size(), typed_then + 20) << "two seconds of reading with the clock stopped";
    click(*pressable("Start"));
    window_->frame();
    EXPECT_EQ(orders(), "(hidden)") << "nothing of the briefing stays over the fight";
    EXPECT_GT(engine().clock().scale, 0.0f);
}

TEST_F(ContentTest, TheShortageCoinsAreARewardedAdPaidOnceItRunsToItsEnd) {
    ASSERT_TRUE(reach("MainMenu"));
    engine().load_scene("PlayerSelection");
    ASSERT_TRUE(reach("PlayerSelection"));
    window_->frame();
    EXPECT_EQ(engine().find("Canvas/Reward"), nullptr) << "no ad button whose reward pays nothing";
    auto& store = engine::preferences();
    store.set_int(core::kCoins, 10);
    ASSERT_TRUE(run_until([&] { return pressable("Carbine") != nullptr; }));
    click(*pressable("Carbine"));
    window_->frame();
    click(*pressable("Buy"));
    ASSERT_TRUE(run_until([&] { return pressable("Watch an ad: 100 coins") != nullptr; }, 10));
    click(*pressable("Watch an ad: 100 coins"));
    ASSERT_TRUE(run_until([] { return ads::Sdk::current().overlay().has_value(); }, 600));
    EXPECT_EQ(store.get_int(core::kCoins, 0), 10) << "nothing before the ad has run";
    ads::Sdk::current().dismiss_overlay(true);
    ASSERT_TRUE(run_until([&] { return store.get_int(core::kCoins, 0) != 10; }, 120));
    EXPECT_EQ(store.get_int(core::kCoins, 0), 110);
    for (int i = 0; i < 120; ++i) {
        window_->frame();
    }
    EXPECT_EQ(store.get_int(core::kCoins, 0), 110) << "paid once";
}

TEST_F(ContentTest, TheShopMarksOwnedAndEquippedGunsAndShowsEachGunsOwnStats) {
    auto& store = engine::preferences();
    store.set_int(core::GunKey(2), 1);
    store.set_int(core::kSelectedGun, 2);
    ASSERT_TRUE(reach("MainMenu"));
    engine().load_scene("PlayerSelection");
    ASSERT_TRUE(reach("PlayerSelection"));
    window_->frame();
    EXPECT_NE(pressable("Pistol (owned)"), nullptr);
    EXPECT_NE(pressable("Shotgun (equipped)"), nullptr);
    EXPECT_NE(pressable("Carbine"), nullptr);
    const auto stats = [&] {
        return engine().find("Canvas/GunStats")->get_component<engine::Text>()->text;
    };
    click(*pressable("Carbine"));
    window_->frame();
    const std::string carbine = stats();
    click(*pressable("Shotgun (equipped)"));
    window_->frame();
    EXPECT_THAT(carbine, ::testing::HasSubstr("Damage 18"));
    EXPECT_THAT(carbine, ::testing::HasSubstr("Not yet yours"));
    EXPECT_THAT(stats(), ::testing::HasSubstr("Damage 22"));
    EXPECT_THAT(stats(), ::testing::HasSubstr("Yours"));
}

TEST_F(ContentTest, HelpShowsTheControlsPrivacyThePolicyAndConsentAndSoundItsState) {
    ASSERT_TRUE(reach("MainMenu"));
    window_->frame();
    const auto text_of = [&](const std::string& path) {
        const SceneObject* object = engine().find(path);
        return object != nullptr ? object->get_component<engine::Text>()->text : "(hidden)";
    };
    click(*pressable("Help"));
    window_->frame();
    EXPECT_THAT(text_of("Canvas/HelpScreen/Text"), ::testing::HasSubstr("Esc"));
    EXPECT_THAT(text_of("Canvas/HelpScreen/Text"), ::testing::HasSubstr("Space"));
    click(*pressable("Back"));
    window_->frame();

    click(*pressable("Privacy"));
    window_->frame();
    EXPECT_THAT(text_of("Canvas/PrivacyPannel/Text"), ::testing::HasSubstr("advertising"));
    const auto says = [](bool allowed) {
        return std::string("Personalised ads: ") + (allowed ? "allowed" : "not allowed");
    };
    const bool given = services::AdManager::IsGDPRConsentGiven();
    EXPECT_EQ(text_of("Canvas/PrivacyPannel/Consent"), says(given));
    for (const bool now : {!given, given}) {
        click(*pressable("Change"));
        window_->frame();
        EXPECT_EQ(services::AdManager::IsGDPRConsentGiven(), now);
        EXPECT_EQ(text_of("Canvas/PrivacyPannel/Consent"), says(now));
    }
    click(*pressable("Close"));
    window_->frame();

    EXPECT_EQ(text_of("Canvas/Menu/SoundCaption"), "Sound on");
    const Button* sound = engine().find("Canvas/Menu/Sound")->get_component<Button>();
    click(*sound);
    window_->frame();
    EXPECT_EQ(text_of("Canvas/Menu/SoundCaption"), "Sound off");
}

TEST_F(ContentTest, TheLoadingCoverShowsNothingOfTheLevelBehindIt) {
    ASSERT_TRUE(open_level(2));
    ASSERT_TRUE(start_level_past_briefing());
    ASSERT_TRUE(run_until([&] { return engine().find("Canvas/HUD/Minimap") != nullptr; }));
    const Rect map =
        engine().find("Canvas/HUD/Minimap")->get_component<RectTransform>()->canvas_rect();
    engine().find("Canvas")->find_child("LoadingScreen")->set_active(true);
    window_->frame();
    const Picture picture = window_->capture();
    // The cover is one flat picture where the map was: no markers, no pointer, no labels.
    EXPECT_EQ(colours_in(picture, map), 1U);
    EXPECT_EQ(colours_in(picture, {600, 200, 80, 80}), 1U);
}

TEST_F(ContentTest, ALevelLoadDrawsTheGroundsPictureOnlyWhenTheGroundChanges) {
    // Levels alternate city and desert ground. A level's first frame has no ground yet; drawing
    // that empty ground into the kept picture cost a second full drawing at every load.
    const auto run_frames = [&] {
        for (int i = 0; i < 4; ++i) {
            window_->frame();
        }
    };
    ASSERT_TRUE(open_level(2));
    run_frames();
    const int shown = window_->ground_redraws();
    EXPECT_GE(shown, 1);
    engine().load_scene("GamePlay");  // Retry: the same ground
    run_frames();
    EXPECT_EQ(window_->ground_redraws(), shown);
    core::GameManager::Instance().CurrentLevel = 3;  // Next: another ground
    engine().load_scene("GamePlay");
    run_frames();
    EXPECT_EQ(window_->ground_redraws(), shown + 1);
}

/// WCAG's contrast ratio of two 8-bit colours packed as in Picture::pixel.
double contrast_of(std::uint32_t a, std::uint32_t b) {
    const auto luminance = [](std::uint32_t rgba) {
        const auto linear = [](std::uint32_t channel) {
            const double value = static_cast<double>(channel & 0xFFU) / 255.0;
            return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(rgba >> 24U) + 0.7152 * linear(rgba >> 16U) +
               0.0722 * linear(rgba >> 8U);
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST_F(ContentTest, EveryTextReadsAgainstWhatItIsDrawnOn) {
    // Each screen a player reads, the fight's HUD included: in every text's box the commonest
    // colour is what it sits on, and the glyphs' cores stand out from it by 4.5:1 or more.
    ASSERT_TRUE(reach("MainMenu"));
    const auto check_texts = [&](const std::string& screen) {
        SCOPED_TRACE(screen);
        window_->frame();
        const Picture picture = window_->capture();
        {
            for (const engine::Text* text : engine().find_objects_of_type<engine::Text>()) {
                const auto* layout = text->object().get_component<RectTransform>();
                if (text->text.empty() || layout == nullptr || !text->is_active_and_enabled()) {
                    continue;
                }
                SCOPED_TRACE(text->object().path() + " \"" + text->text + "\"");
                const Rect box = layout->canvas_rect();
                std::map<std::uint32_t, int> counts;
                for (int y = static_cast<int>(box.y); y < static_cast<int>(box.y + box.height);
                     ++y) {
                    for (int x = static_cast<int>(box.x); x < static_cast<int>(box.x + box.width);
                         ++x) {
                        ++counts[picture.pixel(x, y)];
                    }
                }
                if (counts.empty()) {
                    continue;
                }
                const auto ground = std::max_element(counts.begin(), counts.end(),
                                                     [](const auto& a, const auto& b) {
                                                         return a.second < b.second;
                                                     })
                                        ->first;
                double best = 1.0;
                for (const auto& [colour, count] : counts) {
                    best = std::max(best, contrast_of(colour, ground));
                }
                EXPECT_GE(best, 4.5);
            }
        }
    };
    check_texts("main menu");
    ASSERT_TRUE(open_level(3));
    ASSERT_TRUE(start_level_past_briefing());
    check_texts("the fight");
    engine().load_scene("PlayerSelection");
    ASSERT_TRUE(reach("PlayerSelection"));
    check_texts("the shop");
    engine().load_scene("LevelSelection");
    ASSERT_TRUE(reach("LevelSelection"));
    check_texts("the missions, most of them locked");
}

TEST_F(ContentTest, LockedMissionsShowALockAndTheOpenOneNone) {
    ASSERT_TRUE(reach("MainMenu"));
    engine().load_scene("LevelSelection");
    ASSERT_TRUE(reach("LevelSelection"));
    window_->frame();
    const Picture picture = window_->capture();
    const auto gold_in = [&](const std::string& level) {
        const Rect box =
            engine().find("Canvas/Page1/" + level)->get_component<RectTransform>()->canvas_rect();
        int gold = 0;
        for (int y = static_cast<int>(box.y); y < static_cast<int>(box.y + box.height); ++y) {
            for (int x = static_cast<int>(box.x); x < static_cast<int>(box.x + box.width); ++x) {
                const std::uint32_t p = picture.pixel(x, y);
                gold += (p >> 24U) > 180 && ((p >> 16U) & 0xFFU) > 140 && ((p >> 8U) & 0xFFU) < 110;
            }
        }
        return gold;
    };
    EXPECT_EQ(gold_in("Level1"), 0);
    EXPECT_EQ(engine().find("Canvas/Page1/Level1/Lock"), nullptr);
    for (const char* locked : {"Level2", "Level7", "Level10"}) {
        SCOPED_TRACE(locked);
        EXPECT_NE(engine().find(std::string("Canvas/Page1/") + locked + "/Lock"), nullptr);
        EXPECT_GT(gold_in(locked), 200);
    }
}

TEST_F(ContentTest, NoPanelsTextOrButtonOverlapsOneOfItsButtons) {
    // Every screen of every scene, hidden panels included: the buttons of one panel and the texts
    // beside them never share a pixel, so nothing is pressed by mistake or read half covered.
    for (const std::string scene : {"MainMenu", "modeSelection", "LevelSelection",
                                    "PlayerSelection", "GamePlay", "CutScenZombie"}) {
        SCOPED_TRACE(scene);
        engine().load_scene(scene);
        ASSERT_TRUE(reach(scene));
        std::vector<const SceneObject*> parents;
        engine().for_each_object(true, [&](SceneObject& object) {
            parents.push_back(&object);
            return true;
        });
        for (const SceneObject* parent : parents) {
            struct Placed {
                const SceneObject* object;
                Rect area;
                std::size_t order;
            };
            std::vector<Placed> buttons;
            std::vector<Placed> texts;
            std::vector<Placed> pictures;
            std::size_t order = 0;
            for (const SceneObject* child : parent->children()) {
                ++order;
                const auto* layout = child->get_component<RectTransform>();
                if (layout == nullptr) {
                    continue;
                }
                const Placed placed{child, layout->canvas_rect(), order};
                if (child->get_component<Button>() != nullptr) {
                    buttons.push_back(placed);
                } else if (child->get_component<engine::Text>() != nullptr) {
                    texts.push_back(placed);
                } else if (child->get_component<engine::Image>() != nullptr) {
                    pictures.push_back(placed);
                }
            }
            const auto overlap = [](const Rect& a, const Rect& b) {
                return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
                       b.y < a.y + a.height;
            };
            for (std::size_t i = 0; i < buttons.size(); ++i) {
                const Placed& button = buttons[i];
                for (std::size_t j = i + 1; j < buttons.size(); ++j) {
                    // Two states of one switch share their place and are never shown together.
                    if (button.object->active_self() && buttons[j].object->active_self()) {
                        EXPECT_FALSE(overlap(button.area, buttons[j].area))
                            << button.object->path() << " and " << buttons[j].object->path();
                    }
                }
                for (const Placed& text : texts) {
                    EXPECT_FALSE(overlap(button.area, text.area))
                        << button.object->path() << " and " << text.object->path();
                }
                // A picture drawn after a button would cover it; a whole-screen one is a cover
                // or a modal panel, shown on purpose over everything.
                for (const Placed& picture : pictures) {
                    if (picture.area.width >= engine::kReferenceCanvasSize.x &&
                        picture.area.height >= engine::kReferenceCanvasSize.y) {
                        continue;
                    }
                    EXPECT_FALSE(picture.order > button.order && overlap(button.area, picture.area))
                        << picture.object->path() << " covers " << button.object->path();
                }
            }
        }
    }
}

TEST(WindowCommandTest, RunsOffscreenWithAScriptAndWritesTheScreenshot) {
    const testing::TempDir dir;
    {
        std::ofstream script(dir / "script.txt");
        script << "30 move 640 360\n";
    }
    std::ostringstream out;
    std::ostringstream err;
    const int status = app::run_window(
        {"--offscreen", "--frames", "60", "--script", (dir / "script.txt").string(), "--screenshot",
         (dir / "shot.png").string(), "--size", "640x360", "--data-dir", (dir / "data").string()},
        out, err);
    EXPECT_EQ(status, 0) << err.str();
    EXPECT_THAT(out.str(), ::testing::HasSubstr("Ran 60 frames"));
    EXPECT_EQ(read_png(dir / "shot.png").width, 640);
}

TEST(WindowCommandTest, RefusesBadFlagsAndScripts) {
    const testing::TempDir dir;
    {
        std::ofstream script(dir / "bad.txt");
        script << "1 fly 3 4\n";
    }
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    for (const Case& c : {
             Case{{"--size", "wide"}, 2, "--size takes a width and a height"},
             Case{{"--size", "0x10"}, 2, "--size takes a width and a height"},
             Case{{"--scene", "Nowhere"}, 1, "there is no scene \"Nowhere\""},
             Case{{"--script", (dir / "bad.txt").string()}, 1, "line 1: unknown input \"fly\""},
         }) {
        std::vector<std::string> args{"--offscreen", "--frames", "1", "--data-dir",
                                      (dir / "data").string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(app::run_window(args, out, err), c.status) << c.message;
        EXPECT_THAT(err.str(), ::testing::HasSubstr(c.message));
    }
}

}  // namespace
}  // namespace sortie::client
