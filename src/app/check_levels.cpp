/*
 * Reads the designer data of a loaded scene and turns values the level rules could trip over into
 * worded findings, without stepping the game. The first GameController settles how many levels
 * count, and that number bounds the spawn point and layout checks that follow it. Findings about a
 * level pass through LevelFindings, which joins neighbouring levels with the same text; findings
 * about one component go straight to the result list. The level and button counts are also kept in
 * DesignFacts, so that check_design_across can compare them after several scenes have been read.
 */
#include "app/check_levels.hpp"

#include <algorithm>
#include <sstream>

#include "combat/level_manager.hpp"
#include "frontend/fake_loading_script.hpp"
#include "frontend/level_selection.hpp"
#include "frontend/loading_manager.hpp"
#include "frontend/player_selection.hpp"
#include "frontend/timescal.hpp"
#include "mission/game_controller.hpp"
#include "mission/game_play_manager.hpp"
#include "platform/engine/scene_object.hpp"

namespace sortie::app {
namespace {

// Stream formatting drops trailing zeros, so 90.0 reads "90" and 0.5 reads "0.5", where
// std::to_string would print six decimals.
std::string number_text(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

// Zero takes the plural form: "0 brackets", "1 bracket", "2 brackets".
std::string plural(std::size_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string level_name(std::int32_t level) {
    return "level " + std::to_string(level);
}

// The object path comes first, so two components of the same type on different objects can be told
// apart in the report.
std::string field_of(const engine::Component& component, std::string_view field) {
    return component.object().path() + ": " + std::string(component.type_name()) + "." +
           std::string(field);
}

/// Findings that say the same of a run of levels are said once for the run.
class LevelFindings {
  public:
    // A run grows only when the text is identical and the level directly follows the run's last
    // one, so callers must add levels in ascending order. The same text for levels 7, 8 and 10
    // gives the runs 7-8 and 10. A text that names the level's own number therefore never joins
    // its neighbours.
    void add(std::int32_t level, std::string what) {
        for (Run& run : runs_) {
            if (run.what == what && run.last + 1 == level) {
                run.last = level;
                return;
            }
        }
        runs_.push_back({level, level, std::move(what)});
    }
    // Runs come out in the order they were opened, which need not be level order. Their texts are
    // moved away, so the list is cleared and the object can be filled again.
    void move_to(std::vector<DesignFinding>& findings) {
        for (Run& run : runs_) {
            findings.push_back({level_range(run.first, run.last), std::move(run.what)});
        }
        runs_.clear();
    }

  private:
    // Both ends are inclusive; a run of one level has first equal to last.
    struct Run {
        std::int32_t first;
        std::int32_t last;
        std::string what;
    };
    std::vector<Run> runs_;
};

// Levels are numbered from 1 but stored from 0. `levels` must not exceed controller.Levels.size(),
// since the loop indexes without a bounds check; check_design clamps it before the call.
void check_levels(const mission::GameController& controller, std::int32_t levels,
                  LevelFindings& found) {
    const auto players = static_cast<std::int32_t>(controller.Players.size());
    for (std::int32_t level = 1; level <= levels; ++level) {
        const mission::Level_Data& data = controller.Levels[static_cast<std::size_t>(level - 1)];
        if (!data.LevelObject) {
            found.add(level, "LevelObject is not set, so the level has no content");
        }
        // The index counts from 0, so three placed players allow 0 to 2. With no players at all,
        // any index is reported.
        const std::int32_t index = data.PrimaryPlayer.PlayerIndex;
        if (index < 0 || index >= players) {
            found.add(level, "PrimaryPlayer.PlayerIndex is " + std::to_string(index) + " but " +
                                 plural(controller.Players.size(), "player is", "players are") +
                                 " placed");
        }
        if (!data.PrimaryPlayer.SpawnPoint) {
            found.add(level, "PrimaryPlayer.SpawnPoint is not set");
        }
        // Minutes and Seconds add up: 1 and 30 make a clock of 90 seconds.
        const double clock = static_cast<double>(data.Minutes) * 60.0 + data.Seconds;
        // An empty clock is caught first, so a level gets at most one of these two findings. A
        // clock exactly as long as kRunSeconds still counts as running out.
        if (data.isTimeBased && clock <= 0.0) {
            found.add(level, "the clock is on but has no time (" + number_text(clock) + " s)");
        } else if (data.isTimeBased && clock <= frontend::timescal::kRunSeconds) {
            found.add(level, "the clock (" + number_text(clock) +
                                 " s) runs out while the briefing holds time");
        }
        if (!data.GiveReward) {
            continue;
        }
        // This can come on top of the clock finding above: a timed level with 0 seconds that gives
        // a reward gets both.
        if (!data.isTimeBased || clock <= 0.0) {
            found.add(level, "GiveReward is on but the level has no clock to grade its reward by");
        }
        // The rules read the bracket at the level's own position.
        if (std::cmp_less(data.RewardLevels.size(), level)) {
            // The text names the level's own bracket, so short lists are reported level by level:
            // with 5 brackets, levels 6 and 7 each get a finding.
            found.add(level, "GiveReward is on but RewardLevels holds " +
                                 plural(data.RewardLevels.size(), "bracket", "brackets") +
                                 "; the level reads bracket " + std::to_string(level));
            // There is no bracket to look at, and reading entry level - 1 would run past the end
            // of the list.
            continue;
        }
        const mission::Reward_Data& bracket =
            data.RewardLevels[static_cast<std::size_t>(level - 1)];
        if (bracket.RewardInfo.empty()) {
            found.add(level, "reward bracket " + std::to_string(level) + " has no rewards");
        }
        // Equal bounds pass; only a reversed range is reported.
        if (bracket.MinTime > bracket.MaxTime) {
            found.add(level, "reward bracket " + std::to_string(level) + " runs from " +
                                 std::to_string(bracket.MinTime) + " down to " +
                                 std::to_string(bracket.MaxTime) + " percent");
        }
    }
}

// Compares each level's enemy count with the placed spawn points. When `levels` is 0 the loops add
// nothing per level, but an empty spawnenemies list is still reported.
void check_spawn_points(const combat::LevelManager& manager, std::int32_t levels,
                        LevelFindings& found, std::vector<DesignFinding>& findings) {
    if (manager.spawnenemies.empty()) {
        findings.push_back(
            {field_of(manager, "spawnenemies"), "is empty, so no level has enemies"});
    }
    const auto placed = static_cast<std::int32_t>(manager.enemyspawnpoints.size());
    // -1 means that no entry is unset. The lowest unset entry is enough, because levels use the
    // points from 0 upwards and so reach that one first.
    std::int32_t first_unset = -1;
    for (std::int32_t i = 0; i < placed; ++i) {
        if (!manager.enemyspawnpoints[static_cast<std::size_t>(i)]) {
            first_unset = i;
            break;
        }
    }
    for (std::int32_t level = 1; level <= levels; ++level) {
        // Each enemy of the level takes the next spawn point, in waves of four.
        const std::int32_t enemies = level + 2;
        // Points count from 0, so the first missing one has the number `placed`. With 8 placed,
        // level 6 needs 8 and passes, while level 7 needs 9: it lacks point 8, in wave 8 / 4 + 1 =
        // 3. The text depends only on `placed`, so all the levels that fall short join into one
        // run.
        if (enemies > placed) {
            found.add(level, "wave " + std::to_string(placed / combat::LevelManager::kMaxWave + 1) +
                                 " needs spawn point " + std::to_string(placed) + "; " +
                                 std::to_string(placed) + (placed == 1 ? " is" : " are") +
                                 " placed");
        } else if (first_unset >= 0 && first_unset < enemies) {
            // A level uses points 0 to enemies - 1. If entry 5 is unset, level 3 with 5 enemies
            // stops at point 4 and passes, while level 4 with 6 enemies is reported.
            found.add(level, "spawn point " + std::to_string(first_unset) +
                                 " (enemyspawnpoints entry " + std::to_string(first_unset) +
                                 ") is not set");
        }
    }
}

/// The gameplay manager always starts the second game mode, so it places the layouts of the
/// second environment.
constexpr std::size_t kPlayedEnvironment = 1;

// Looks only at the environment that is played; gaps in the others give no finding.
void check_layouts(const mission::GamePlayManager& manager, std::int32_t levels,
                   LevelFindings& found, std::vector<DesignFinding>& findings) {
    if (manager.arrayOfEnviornment.size() <= kPlayedEnvironment) {
        findings.push_back(
            {field_of(manager, "arrayOfEnviornment"),
             "holds " + plural(manager.arrayOfEnviornment.size(), "environment", "environments") +
                 "; the levels are placed in environment " + std::to_string(kPlayedEnvironment) +
                 ", so none gets a layout"});
        // Without this return the lookup below would index past the end of the list.
        return;
    }
    const mission::EnvironmentData& environment = manager.arrayOfEnviornment[kPlayedEnvironment];
    const auto layouts = static_cast<std::int32_t>(environment.arrayOfSpawnLevels.size());
    const std::string name = "environment " + std::to_string(kPlayedEnvironment);
    for (std::int32_t level = 1; level <= levels; ++level) {
        if (level > layouts) {
            found.add(level, name + " has no layout for it (arrayOfSpawnLevels holds " +
                                 std::to_string(layouts) + ")");
        } else if (!environment.arrayOfSpawnLevels[static_cast<std::size_t>(level - 1)]) {
            found.add(level, name + "'s layout " + std::to_string(level - 1) + " is not set");
        }
    }
    // Reported once against the component rather than per level, because a single spawnPostion
    // serves all layouts of the environment.
    if (!environment.spawnPostion) {
        findings.push_back(
            {field_of(manager, "arrayOfEnviornment[" + std::to_string(kPlayedEnvironment) +
                                   "].spawnPostion"),
             "is not set, so no level's layout is placed"});
    }
}

template <class T>
std::vector<T*> components_of(const engine::Engine& engine) {
    return engine.find_objects_of_type<T>(true);
}

}  // namespace

std::string level_range(std::int32_t first, std::int32_t last) {
    return first == last ? level_name(first)
                         : "levels " + std::to_string(first) + "-" + std::to_string(last);
}

// Facts are written only for components that are found, so a scene without them leaves what an
// earlier scene stored untouched.
std::vector<DesignFinding> check_design(const engine::Engine& engine, DesignFacts& facts) {
    std::vector<DesignFinding> findings;
    LevelFindings by_level;

    std::int32_t levels = 0;
    const std::vector<mission::GameController*> controllers =
        components_of<mission::GameController>(engine);
    if (!controllers.empty()) {
        const mission::GameController& controller = *controllers.front();
        // The smaller of the two counts keeps the level lookups inside the list, and a negative
        // PlayableLevels becomes 0. PlayableLevels 20 with 15 entries gives a finding below, and
        // levels 1 to 15 are still checked.
        levels = std::max(0, std::min(controller.PlayableLevels,
                                      static_cast<std::int32_t>(controller.Levels.size())));
        if (std::cmp_greater(controller.PlayableLevels, controller.Levels.size())) {
            findings.push_back({field_of(controller, "PlayableLevels"),
                                "is " + std::to_string(controller.PlayableLevels) +
                                    " but Levels holds " +
                                    plural(controller.Levels.size(), "level", "levels")});
        }
        // Stored even when it is 0, so a controller without levels differs from a scene that has
        // no controller.
        facts.levels = levels;
        check_levels(controller, levels, by_level);
    }
    for (const combat::LevelManager* manager : components_of<combat::LevelManager>(engine)) {
        check_spawn_points(*manager, levels, by_level, findings);
    }
    for (const mission::GamePlayManager* manager :
         components_of<mission::GamePlayManager>(engine)) {
        check_layouts(*manager, levels, by_level, findings);
    }
    // Must come after the last check that adds to by_level, or its findings would be lost.
    by_level.move_to(findings);

    for (const frontend::loadingManager* loading :
         components_of<frontend::loadingManager>(engine)) {
        // The negated comparison also catches a NaN, which `<= 0` would let through.
        if (!(loading->LoadingTime > 0.0f)) {
            findings.push_back(
                {field_of(*loading, "LoadingTime"), "is " + number_text(loading->LoadingTime) +
                                                        "; the loading bar needs a time above 0"});
        }
    }
    for (const frontend::FakeLoadingScript* loading :
         components_of<frontend::FakeLoadingScript>(engine)) {
        if (!(loading->maxLoadingTime > 0.0f)) {
            findings.push_back({field_of(*loading, "maxLoadingTime"),
                                "is " + number_text(loading->maxLoadingTime) +
                                    "; the loading cover needs a time above 0"});
        }
    }
    for (const frontend::PlayerSelection* shop : components_of<frontend::PlayerSelection>(engine)) {
        constexpr auto guns = static_cast<std::size_t>(frontend::PlayerSelection::kGunCount);
        // Guns count from 0, so with 3 prices gun 3 is the first one without a price.
        if (shop->GunPrices.size() < guns) {
            findings.push_back({field_of(*shop, "GunPrices"),
                                "holds " + plural(shop->GunPrices.size(), "price", "prices") +
                                    " for " + std::to_string(guns) + " guns; gun " +
                                    std::to_string(shop->GunPrices.size()) +
                                    " and on cannot be priced or bought"});
        }
        // Gun 0 is left out of the price check. The upper bound keeps a short list from being read
        // past its end.
        for (std::size_t gun = 1; gun < std::min(guns, shop->GunPrices.size()); ++gun) {
            if (shop->GunPrices[gun] < 0) {
                findings.push_back({field_of(*shop, "GunPrices"),
                                    "gives gun " + std::to_string(gun) + " the price " +
                                        std::to_string(shop->GunPrices[gun]) + ", below nothing"});
            }
        }
        if (shop->Gun.size() < guns) {
            findings.push_back(
                {field_of(*shop, "Gun"), "holds " + plural(shop->Gun.size(), "gun", "guns") +
                                             " of " + std::to_string(guns)});
        }
    }
    for (const frontend::LevelSelection* selection :
         components_of<frontend::LevelSelection>(engine)) {
        // If a scene holds several selections, the count of the last one stays.
        facts.level_buttons = static_cast<std::int32_t>(selection->LevelButtons.size());
    }
    return findings;
}

// Needs both facts; when either scene was not read or lacked its component, there is nothing to
// compare. Equal counts give no finding.
std::vector<DesignFinding> check_design_across(const DesignFacts& facts) {
    std::vector<DesignFinding> findings;
    if (!facts.levels || !facts.level_buttons) {
        return findings;
    }
    // 15 buttons for 20 levels reports "levels 16-20"; the opposite case below names the surplus
    // buttons in the same way.
    if (*facts.level_buttons < *facts.levels) {
        findings.push_back({level_range(*facts.level_buttons + 1, *facts.levels),
                            "level selection has no button for it (LevelSelection.LevelButtons "
                            "holds " +
                                std::to_string(*facts.level_buttons) + ")"});
    } else if (*facts.level_buttons > *facts.levels) {
        findings.push_back(
            {level_range(*facts.levels + 1, *facts.level_buttons),
             "level selection offers it but the gameplay scene holds " +
                 plural(static_cast<std::size_t>(*facts.levels), "level", "levels")});
    }
    return findings;
}

}  // namespace sortie::app
