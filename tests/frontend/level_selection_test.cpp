/*
 * Checks which levels a player may choose, how a choice reaches the session, and how a hundred
 * level buttons are made from one template. A fixture builds each page by hand, engine().step()
 * gives the components their first run, and the tests then read buttons, locks, rings and panels
 * back. Component fields and stored preferences therefore have to be set before that step. Chosen
 * levels are read from the shared GameManager instance, and reports from the engine's log.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/game_manager.hpp"
#include "core/pref_keys.hpp"
#include "frontend/level_buttons.hpp"
#include "frontend/level_selection.hpp"
#include "frontend/mode_selection.hpp"
#include "frontend_test.hpp"
#include "platform/engine/services.hpp"

namespace sortie::frontend {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using testing::set_reference;

// Builds level pages and turns their state into lists of flags, so buttons and locks can both be
// compared with one expected pattern.
class LevelSelectionTest : public testing::FrontendTest {
  protected:
    /// A level page of `buttons` buttons with `lock_count` locks and three rings.
    LevelSelection& page(std::size_t buttons, std::size_t lock_count) {
        // The object is active, but the component's first run waits for engine().step(), so a
        // caller can still set Locked or PlayableLevels after this returns.
        auto& selection = ui<LevelSelection>("LevelSelection");
        engine::SceneObject& root = selection.object();
        for (std::size_t i = 0; i < buttons; ++i) {
            selection.LevelButtons.emplace_back(
                &ui<engine::Button>("Level" + std::to_string(i + 1), &root));
        }
        // Locks start visible and rings start hidden, so a hidden lock or a lit ring later is the
        // component's doing.
        for (std::size_t i = 0; i < lock_count; ++i) {
            selection.locks.emplace_back(object("Lock" + std::to_string(i + 1), &root));
        }
        for (int i = 0; i < 3; ++i) {
            selection.Ring.emplace_back(object("Ring" + std::to_string(i + 1), &root, false));
        }
        selection.LoadingScreen = object("Loading", &root);
        // Panels and arrows start as on the first page: the previous panel and the right arrow
        // show, the next panel and the left arrow do not.
        selection.NextPanel = object("Page2", &root, false);
        selection.PreviousPenel = object("Page1", &root);
        selection.leftbtn = object("Left", &root, false);
        selection.Rightbtn = object("Right", &root);
        selection.backPanel = object("Back", &root, false);
        return selection;
    }

    static std::vector<bool> open_buttons(const LevelSelection& selection) {
        std::vector<bool> open;
        for (const auto& button : selection.LevelButtons) {
            open.push_back(button->interactable);
        }
        return open;
    }

    // True means hidden, the reverse of the lock's active state, so the result lines up index by
    // index with open_buttons.
    static std::vector<bool> hidden_locks(const LevelSelection& selection) {
        std::vector<bool> hidden;
        for (const auto& lock : selection.locks) {
            hidden.push_back(!lock->active_self());
        }
        return hidden;
    }

    // A count above the size is capped: first_open(2, 3) gives true, true, false, and
    // first_open(9, 3) gives three times true.
    static std::vector<bool> first_open(std::size_t open, std::size_t of) {
        std::vector<bool> flags(of, false);
        for (std::size_t i = 0; i < open && i < of; ++i) {
            flags[i] = true;
        }
        return flags;
    }
};

struct UnlockCase {
    const char* name;
    bool locked;
    // Empty means no level is written before the start, which differs from a stored 0: on a locked
    // list the first opens one button, the second none.
    std::optional<std::int32_t> stored;
    std::int32_t playable;
    // The number of buttons open from the first one on, and equally the number of locks hidden.
    std::size_t open;
};

// With Locked set, the stored level decides: 3 opens three buttons and 40 is capped at the eight
// that exist. Without it PlayableLevels decides, so 12 also ends at eight. The preference is read
// with -99 as its default, which no case expects, so a missing key cannot pass for a stored one.
TEST_F(LevelSelectionTest, UnlockRuleOpensTheRightButtonsAndHidesTheirLocks) {
    const std::vector<UnlockCase> cases{
        {"first run", true, std::nullopt, 6, 1},
        {"progress 0", true, 0, 6, 0},
        {"progress below 0", true, -4, 6, 0},
        {"progress 3", true, 3, 6, 3},
        {"progress beyond the buttons", true, 40, 6, 8},
        {"open list, default six", false, 1, 6, 6},
        {"open list ignores progress", false, 40, 6, 6},
        {"open list longer than the buttons", false, std::nullopt, 12, 8},
    };
    for (const UnlockCase& test : cases) {
        SCOPED_TRACE(test.name);
        // Cases must not share preferences: the last one stores nothing and expects level 1, right
        // after a case that stored 40.
        restart();
        if (test.stored) {
            prefs().set_int(core::kCurrentlevel, *test.stored);
        }
        LevelSelection& selection = page(8, 8);
        selection.Locked = test.locked;
        selection.PlayableLevels = test.playable;
        engine().step();

        EXPECT_EQ(open_buttons(selection), first_open(test.open, 8));
        EXPECT_EQ(hidden_locks(selection), first_open(test.open, 8));
        // A stored level below 0 is held at 0 when the session starts.
        EXPECT_EQ(prefs().get_int(core::kCurrentlevel, -99), std::max(test.stored.value_or(1), 0));
        // page() left the loading screen visible, so this shows that the first run hid it.
        EXPECT_FALSE(selection.LoadingScreen->active_self());
    }
}

TEST_F(LevelSelectionTest, TooFewLocksIsReportedAndTheButtonsStillFollowTheRule) {
    prefs().set_int(core::kCurrentlevel, 5);
    LevelSelection& selection = page(6, 2);
    selection.Locked = true;
    engine().step();
    EXPECT_EQ(open_buttons(selection), first_open(5, 6));
    EXPECT_EQ(hidden_locks(selection), first_open(2, 2));
    EXPECT_THAT(log_lines(), Contains(HasSubstr("LevelSelection: locks has fewer entries than "
                                                "LevelButtons")));
}

TEST_F(LevelSelectionTest, PlayLevelWritesTheSessionAndHighlightsOnlyItsRing) {
    LevelSelection& selection = page(3, 3);
    engine().step();

    selection.Start_fun();
    EXPECT_TRUE(logged("[info] Current Level is:1"));
    // Hidden again by hand, so that finding it visible at the end proves the last Start_fun showed
    // it.
    selection.LoadingScreen->set_active(false);

    selection.PlayLevel(2);
    EXPECT_EQ(core::GameManager::Instance().CurrentLevel, 2);
    EXPECT_EQ(core::GameManager::Instance().SessionStatus, 1);
    EXPECT_FALSE(selection.Ring[0]->active_self());
    EXPECT_TRUE(selection.Ring[1]->active_self());

    // Level 9 has no ring among the three. It is still written to the session, and the ring lit
    // for level 2 has to go out.
    selection.PlayLevel(9);
    EXPECT_EQ(core::GameManager::Instance().CurrentLevel, 9);
    for (const auto& ring : selection.Ring) {
        EXPECT_FALSE(ring->active_self());
    }
    selection.Start_fun();
    EXPECT_TRUE(logged("[info] Current Level is:9"));
    EXPECT_TRUE(selection.LoadingScreen->active_self());
}

TEST_F(LevelSelectionTest, PagingArrowsAlwaysLeaveOnePageAndTheArrowToTheOther) {
    LevelSelection& selection = page(1, 1);
    engine().step();
    // Each direction is also pressed twice in a row, since a plain toggle would pass an
    // alternating sequence but fail here.
    for (bool next : {true, true, false, false, true, false}) {
        next ? selection.showNextpanel() : selection.showPreviousPanel();
        EXPECT_EQ(selection.NextPanel->active_self(), next);
        EXPECT_EQ(selection.PreviousPenel->active_self(), !next);
        EXPECT_EQ(selection.leftbtn->active_self(), next);
        EXPECT_EQ(selection.Rightbtn->active_self(), !next);
    }
}

TEST_F(LevelSelectionTest, GeneratedButtonsAreLabelledOneToAHundredAndPlayTheirOwnLevel) {
    page(0, 0);
    engine::SceneObject& grid = object("Grid");
    object("Header", &grid);
    // The template is inactive while its copies must come out active, as checked below.
    engine::SceneObject& templ = object("Template", &grid, false);
    auto& list_button = templ.add_component<ListButton>();
    set_reference(list_button, "butonNO", ui<engine::Text>("Label", &templ));
    list_button.Number = 1;
    // The template's press list calls its own ListButton; each copy's calls the copy's.
    templ.add_component<engine::Button>().on_press.push_back(
        {engine::ObjectRef(templ), "ListButton", "OnClick", 0});
    set_reference(ui<ButtonListControl>("Generator"), "buttonTemp", templ);
    engine().step();

    // Header, template and a hundred copies make 102 children. The copy for level k sits at index
    // k + 1, after the first two.
    ASSERT_EQ(grid.child_count(), 102U);
    EXPECT_EQ(grid.child(0)->name(), "Header");
    EXPECT_EQ(ButtonListControl::totallevels, 101);
    for (std::size_t k = 1; k <= 100; ++k) {
        const engine::SceneObject& copy = *grid.child(k + 1);
        EXPECT_TRUE(copy.active_self());
        EXPECT_EQ(copy.get_component<ListButton>()->label(), std::to_string(k));
        EXPECT_EQ(copy.get_component<ListButton>()->Number, static_cast<std::int32_t>(k));
    }

    // Index 38 holds the copy for level 37. Its press entry carries the argument 0, so the level
    // played comes from the copy and not from that argument.
    ASSERT_TRUE(grid.child(38)->get_component<engine::Button>()->press());
    EXPECT_EQ(core::GameManager::Instance().CurrentLevel, 37);
    EXPECT_TRUE(logged("[info] levelno37"));
}

TEST_F(LevelSelectionTest, AGeneratorCopyingItsOwnObjectStillEndsTheFrame) {
    // Each copy carries the generator too, and its first run copies itself a hundred times.
    auto& generator = ui<ButtonListControl>("Generator");
    engine::SceneObject& own = generator.object();
    set_reference(own.add_component<ListButton>(), "butonNO", ui<engine::Text>("Label", &own));
    set_reference(generator, "buttonTemp", own);
    // Returning from this step is itself part of the test: the engine has to put off the remaining
    // first runs instead of following the copies without end.
    engine().step();
    EXPECT_THAT(log_lines(),
                Contains(HasSubstr("on \"Generator\" waits for the next frame's first runs: first "
                                   "runs made more than")));
    // A higher count after the second step shows that the waiting first runs were postponed, not
    // dropped.
    const std::size_t after_one = engine().object_count();
    engine().step();
    EXPECT_GT(engine().object_count(), after_one) << "the copies' first runs come a frame later";
}

TEST_F(LevelSelectionTest, ModeSelectionHidesNextAndLeadsToTheBarOrTheShop) {
    // The scene needs no content, but its name must be known to the host before PlayerSectionOn
    // asks for it.
    host().scenes().add("PlayerSelection", [](engine::Engine&) {});
    auto& modes = ui<ModeSelection>("Modes");
    modes.SelectImage = object("Mark", nullptr, false);
    // Created visible, so the check after the first step proves that the component hid it.
    modes.NexT_button = object("Next");
    modes.LoadingObject = object("Loading", nullptr, false);
    modes.BackPanel = object("Back", nullptr, false);
    engine().step();
    EXPECT_FALSE(modes.NexT_button->active_self());

    modes.SelectMod(3);
    EXPECT_TRUE(modes.SelectImage->active_self());
    EXPECT_TRUE(modes.LoadingObject->active_self());
    modes.Back();
    EXPECT_TRUE(modes.BackPanel->active_self());
    modes.BackPanelSetFalse();
    EXPECT_FALSE(modes.BackPanel->active_self());

    modes.PlayerSectionOn();
    engine().step();
    EXPECT_EQ(engine::SceneLoader::active_scene(), "PlayerSelection");
}

}  // namespace
}  // namespace sortie::frontend
