#include "app/autoplay_bot.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "core/game_manager.hpp"
#include "core/pref_keys.hpp"
#include "frontend/level_selection.hpp"
#include "frontend/player_selection.hpp"
#include "mission/game_play_manager.hpp"
#include "platform/ads/sdk.hpp"
#include "platform/engine/scene_object.hpp"
#include "platform/engine/ui.hpp"
#include "platform/kits/shooter/enemy.hpp"
#include "platform/kits/shooter/health_pickup.hpp"
#include "platform/kits/shooter/player.hpp"
#include "platform/kits/shooter/player_controls.hpp"
#include "platform/kits/shooter/weapons.hpp"

namespace sortie::app {
namespace {

/// A person looks at the screen and presses something a few times a second.
constexpr double kThinkSeconds = 0.25;
/// Longest a menu scene may keep the bot waiting, in real seconds of the run.
constexpr double kMenuPatience = 240.0;
/// Longest one attempt at a level may last, in real seconds of the run.
constexpr double kLevelPatience = 1800.0;
/// A person reads the briefing for a moment before starting.
constexpr double kBriefingReadSeconds = 1.0;
/// How often the fighting bot looks for a new target, in real seconds.
constexpr double kRetargetSeconds = 0.15;
/// Where the bot likes to stand from its target.
constexpr float kShootingDistance = 6.0f;
/// The aiming error of a bot of skill 0, either way.
constexpr double kWorstAimDegrees = 20.0;

std::string gun_tab(std::int32_t gun) {
    return "Canvas/Tabs/Gun" + std::to_string(gun);
}

/// The button that plays `level` on the scene's level selection; nullptr when it has none.
engine::Button* level_button(const frontend::LevelSelection& selection, std::int32_t level) {
    if (level < 1 || level > static_cast<std::int64_t>(selection.LevelButtons.size())) {
        return nullptr;
    }
    return selection.LevelButtons[static_cast<std::size_t>(level - 1)].get();
}

/// The guns on show in the shop, gun 0 included.
std::int32_t shop_gun_count(const engine::Engine& engine) {
    const auto* shop = engine.find_object_of_type<frontend::PlayerSelection>(true);
    return shop != nullptr ? static_cast<std::int32_t>(shop->Gun.size()) : 0;
}

/// "$250" as 250; nullopt when the label holds something else.
std::optional<std::int32_t> dollars(std::string_view label) {
    if (label.starts_with('$')) {
        label.remove_prefix(1);
    }
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(label.data(), label.data() + label.size(), value);
    if (error != std::errc() || end != label.data() + label.size()) {
        return std::nullopt;
    }
    return value;
}

std::int32_t coins(engine::Engine& engine) {
    return engine.preferences().get_int(core::kCoins, core::kCoinsDefault);
}

bool gun_owned(engine::Engine& engine, std::int32_t gun) {
    return gun == 0 || engine.preferences().get_int(core::GunKey(gun), core::kGunDefault) == 1;
}

}  // namespace

AutoplayBot::AutoplayBot(BotPlan plan)
    : plan_(plan), random_(plan.seed ^ 0x5bd1e995U), target_level_(plan.first_level) {}

std::optional<LevelAttempt> AutoplayBot::take_finished_attempt() {
    std::optional<LevelAttempt> taken = std::move(just_finished_);
    just_finished_.reset();
    return taken;
}

void AutoplayBot::stop(std::string why) {
    finished_ = true;
    fall_short(std::move(why));
}

void AutoplayBot::fall_short(std::string why) {
    if (!stopped_) {
        stopped_ = RunStop{target_level_, std::move(why)};
    }
}

bool AutoplayBot::visible(const engine::Engine& engine, std::string_view path) {
    const engine::SceneObject* object = engine.find(path);
    return object != nullptr && object->active_in_hierarchy();
}

bool AutoplayBot::press(engine::Engine& engine, std::string_view path) {
    engine::SceneObject* object = engine.find(path);
    if (object == nullptr) {
        return false;
    }
    engine::Button* button = object->get_component<engine::Button>();
    return button != nullptr && button->press();
}

void AutoplayBot::act(engine::Engine& engine) {
    if (finished_) {
        return;
    }
    // A retry loads the same scene again, so a new scene is told by its objects, not its name.
    const engine::ObjectId identity = scene_identity(engine);
    if (engine.active_scene_name() != scene_ || identity != scene_identity_) {
        scene_identity_ = identity;
        enter_scene(engine, engine.active_scene_name());
    }
    if (scene_ == "GamePlay") {
        watch_level(engine);
        if (level_open_) {
            fight(engine);
        }
    }
    const double now = engine.clock().real_now;
    if (now >= next_think_at_) {
        next_think_at_ = now + kThinkSeconds;
        think(engine);
    }
    const double patience = scene_ == "GamePlay" ? kLevelPatience : kMenuPatience;
    if (!finished_ && now - scene_entered_at_ > patience) {
        stop("the run stopped in the scene \"" + scene_ + "\": nothing moved on for " +
             std::to_string(static_cast<int>(patience)) + " seconds");
    }
}

engine::ObjectId AutoplayBot::scene_identity(const engine::Engine& engine) {
    for (const engine::SceneObject* root : engine.roots()) {
        if (!root->kept_across_loads() && !root->is_template() && !root->destroyed()) {
            return root->id();
        }
    }
    return {};
}

void AutoplayBot::leave_shop(engine::Engine& engine) {
    // The rewarded ad pays through a callback whenever its video ends, so its coins are what the
    // balance gained in the shop beyond the free coins and the purchases.
    rewarded_ += coins(engine) - coins_at_shop_entry_ + shop_spent_ - shop_free_;
    shop_spent_ = 0;
    shop_free_ = 0;
}

void AutoplayBot::enter_scene(engine::Engine& engine, const std::string& scene) {
    if (scene_ == "PlayerSelection") {
        leave_shop(engine);
    }
    if (scene == "PlayerSelection") {
        coins_at_shop_entry_ = coins(engine);
    }
    scene_ = scene;
    ++scene_visits_[scene];
    player_.reset();
    target_.reset();
    pickup_.reset();
    scene_entered_at_ = engine.clock().real_now;
    // Give the new scene a moment on screen before the first press, as a person would.
    next_think_at_ = scene_entered_at_ + kThinkSeconds;
    scene_step_ = 0;
    deciding_.reset();
    level_open_ = false;
    level_decided_ = false;
    briefing_done_ = false;
    paused_once_ = false;
    autoshot_done_ = false;
}

void AutoplayBot::think(engine::Engine& engine) {
    // A full-screen or rewarded ad covers the screen until the player closes it; the bot sits
    // through it to the end.
    if (ads::Sdk::current().overlay()) {
        ads::Sdk::current().dismiss_overlay(true);
        return;
    }
    if (scene_ == "MainMenu") {
        think_main_menu(engine);
    } else if (scene_ == "modeSelection") {
        think_mode_selection(engine);
    } else if (scene_ == "PlayerSelection") {
        think_shop(engine);
    } else if (scene_ == "LevelSelection") {
        think_level_selection(engine);
    } else if (scene_ == "CutScenZombie") {
        think_cut_scene(engine);
    } else if (scene_ == "GamePlay") {
        think_gameplay(engine);
    }
    // The splash scene moves on by itself through its loading bar.
}

void AutoplayBot::think_main_menu(engine::Engine& engine) {
    if (returning_to_menu_) {
        if (last_round()) {
            finished_ = true;
            if (scene_ == "PlayerSelection") {
                leave_shop(engine);
            }
            return;
        }
        ++round_;
        returning_to_menu_ = false;
        target_level_ = plan_.first_level;
        attempt_ = 0;
        shop_wanted_ = true;
    }
    // First visit: the sound toggle, off and on again, so the stored setting ends as it began.
    if (!main_menu_seen_ && scene_step_ < 2) {
        if (press(engine, "Canvas/Menu/Sound")) {
            ++scene_step_;
        }
        return;
    }
    if (scene_step_ < 3 && press(engine, "Canvas/Menu/Play")) {
        main_menu_seen_ = true;
        scene_step_ = 3;
    }
}

void AutoplayBot::think_mode_selection(engine::Engine& engine) {
    if (scene_step_ > 0) {
        return;  // the loading bar is running; pressing again would restart it
    }
    if (shop_wanted_ ? press(engine, "Canvas/Shop") : press(engine, "Canvas/Modes/Mode2")) {
        scene_step_ = 1;
    }
}

void AutoplayBot::think_shop(engine::Engine& engine) {
    enum Step : int { reward, browse, choose, buy, confirm, paid, select, play, done };
    switch (scene_step_) {
        case reward:
            // The rewarded ad; whatever it grants, the game shows nothing for it here.
            if (!shop_rewarded_ && press(engine, "Canvas/Reward")) {
                shop_rewarded_ = true;
            }
            scene_step_ = browse;
            browsing_gun_ = 1;
            shop_guns_ = shop_gun_count(engine);
            return;
        case browse: {
            // Looks at every gun's price once, tab by tab, on the first visit.
            if (browsing_gun_ > 1) {
                const engine::SceneObject* label = engine.find("Canvas/Price");
                const engine::Text* text =
                    label != nullptr ? label->get_component<engine::Text>() : nullptr;
                if (const auto price = text != nullptr ? dollars(text->text) : std::nullopt) {
                    prices_[browsing_gun_ - 1] = *price;
                }
            }
            if (std::cmp_less(prices_.size(), shop_guns_ - 1) && browsing_gun_ < shop_guns_ &&
                press(engine, gun_tab(browsing_gun_))) {
                ++browsing_gun_;
                return;
            }
            scene_step_ = choose;
            return;
        }
        case choose: {
            const std::optional<std::int32_t> gun = cheapest_unowned_gun(engine);
            if (!gun) {
                scene_step_ = select;
                return;
            }
            const std::int32_t price = prices_.at(*gun);
            const bool affordable = coins(engine) >= price;
            // Short of coins on the first visit: take the shortage panel's coins once.
            if (!affordable && shop_topped_up_) {
                scene_step_ = select;
                return;
            }
            if (press(engine, gun_tab(*gun))) {
                scene_step_ = buy;
            }
            return;
        }
        case buy:
            coins_before_action_ = coins(engine);
            if (press(engine, "Canvas/Buy")) {
                scene_step_ = confirm;
            } else {
                scene_step_ = select;
            }
            return;
        case confirm:
            if (visible(engine, "Canvas/PurchasedPanel")) {
                spent_ += coins_before_action_ - coins(engine);
                shop_spent_ += coins_before_action_ - coins(engine);
                press(engine, "Canvas/PurchasedPanel/Ok");
                scene_step_ = choose;
            } else if (visible(engine, "Canvas/InsuffCoinsPanel")) {
                if (!shop_topped_up_ && press(engine, "Canvas/InsuffCoinsPanel/WatchAd")) {
                    // The coins come with the end of the ad the button shows.
                    shop_topped_up_ = true;
                    reward_wait_ = 0;
                    scene_step_ = paid;
                } else {
                    press(engine, "Canvas/InsuffCoinsPanel/Close");
                    scene_step_ = select;
                }
            } else {
                scene_step_ = select;
            }
            return;
        case paid:
            // Leaving the shop counts what the ad paid, with the shop's other rewarded coins.
            if (coins(engine) != coins_before_action_ || ++reward_wait_ > kRewardWaitTicks) {
                scene_step_ = choose;
            }
            return;
        case select: {
            // Plays with the best gun it owns.
            std::int32_t best = 0;
            for (std::int32_t gun = 1; gun < shop_guns_; ++gun) {
                if (gun_owned(engine, gun)) {
                    best = gun;
                }
            }
            press(engine, gun_tab(best));
            scene_step_ = play;
            return;
        }
        case play:
            if (press(engine, "Canvas/Play")) {
                shop_wanted_ = false;
                scene_step_ = done;
            }
            return;
        default:
            return;
    }
}

std::optional<std::int32_t> AutoplayBot::cheapest_unowned_gun(engine::Engine& engine) const {
    std::optional<std::int32_t> cheapest;
    for (const auto& [gun, price] : prices_) {
        if (!gun_owned(engine, gun) && (!cheapest || price < prices_.at(*cheapest))) {
            cheapest = gun;
        }
    }
    return cheapest;
}

void AutoplayBot::think_level_selection(engine::Engine& engine) {
    if (scene_step_ >= 2) {
        return;
    }
    const auto* selection = engine.find_object_of_type<frontend::LevelSelection>();
    engine::Button* button =
        selection != nullptr ? level_button(*selection, target_level_) : nullptr;
    if (button == nullptr) {
        stop("level selection has no button for level " + std::to_string(target_level_));
        return;
    }
    // The levels stand on two pages: the next page lies behind the right arrow.
    const engine::SceneObject* page = button->object().parent();
    if (page != nullptr && !page->active_in_hierarchy()) {
        const engine::SceneObject* arrow =
            (page == selection->NextPanel.get() ? selection->Rightbtn : selection->leftbtn).get();
        if (arrow != nullptr) {
            press(engine, arrow->path());
        }
        return;
    }
    if (scene_step_ == 0) {
        if (!button->press()) {
            // Locked: the run goes as far as the levels are unlocked.
            fall_short("level " + std::to_string(target_level_) + " is not unlocked yet");
            finished_ = true;
            return;
        }
        scene_step_ = 1;
        return;
    }
    if (press(engine, "Canvas/Play")) {
        scene_step_ = 2;
    }
}

void AutoplayBot::think_cut_scene(engine::Engine& engine) {
    if (scene_step_ == 0 && press(engine, "Canvas/Skip")) {
        scene_step_ = 1;
    }
}

void AutoplayBot::think_gameplay(engine::Engine& engine) {
    const double on_screen = engine.clock().real_now - scene_entered_at_;
    if (!level_decided_) {
        // The briefing panel stops the clock a few seconds after it opens; the bot reads it
        // until then and starts the mission from the frozen screen.
        if (!briefing_done_ && on_screen >= kBriefingReadSeconds && engine.clock().scale == 0.0f &&
            press(engine, "Canvas/Briefing/Start")) {
            briefing_done_ = true;
            return;
        }
        for (int prompt = 1; prompt <= 3; ++prompt) {
            if (press(engine, "Canvas/Tutorial/Prompt" + std::to_string(prompt) + "/Ok")) {
                return;
            }
        }
        if (!level_open_ || !briefing_done_) {
            return;
        }
        if (!autoshot_done_ && press(engine, "Canvas/HUD/AutoShot")) {
            autoshot_done_ = true;
            return;
        }
        // One pause and resume per level, a few seconds in.
        if (!paused_once_ && engine.clock().scaled_now - level_started_at_ > 5.0) {
            if (visible(engine, "Canvas/PauseMenu")) {
                if (press(engine, "Canvas/PauseMenu/Resume")) {
                    paused_once_ = true;
                }
            } else {
                press(engine, "Canvas/HUD/Pause");
            }
        }
        return;
    }
    if (scene_step_ > 0) {
        return;  // a leaving command was pressed; the loading cover runs
    }
    const auto leave_by = [&](std::string_view path) {
        if (press(engine, path)) {
            scene_step_ = 1;
        }
    };
    const bool shown = visible(engine, "Canvas/LevelComplete") ||
                       visible(engine, "Canvas/FinalComplete") ||
                       visible(engine, "Canvas/LevelFailed");
    if (shown) {
        record_result();
    }
    if (visible(engine, "Canvas/LevelComplete")) {
        attempt_ = 0;
        if (target_level_ >= plan_.last_level) {
            returning_to_menu_ = true;
            leave_by("Canvas/LevelComplete/Menu");
            return;
        }
        ++target_level_;
        const std::optional<std::int32_t> gun = cheapest_unowned_gun(engine);
        if (gun && coins(engine) >= prices_.at(*gun)) {
            shop_wanted_ = true;
            leave_by("Canvas/LevelComplete/Shop");
        } else {
            leave_by("Canvas/LevelComplete/Next");
        }
    } else if (visible(engine, "Canvas/FinalComplete")) {
        returning_to_menu_ = true;
        leave_by("Canvas/FinalComplete/Menu");
    } else if (visible(engine, "Canvas/LevelFailed")) {
        if (attempt_ < plan_.attempts_per_level) {
            leave_by("Canvas/LevelFailed/Retry");
        } else {
            // In an earlier round three losses end that round only; the run goes on.
            if (last_round()) {
                fall_short("level " + std::to_string(target_level_) + " was lost " +
                           std::to_string(attempt_) + " times");
            }
            returning_to_menu_ = true;
            leave_by("Canvas/LevelFailed/Menu");
        }
    }
}

void AutoplayBot::watch_level(engine::Engine& engine) {
    core::GameManager& session = core::GameManager::Instance();
    if (!level_open_ && !level_decided_) {
        if (session.Objectives > 0 && !session.level_lost()) {
            level_open_ = true;
            level_started_at_ = engine.clock().scaled_now;
            ++attempt_;
        }
        return;
    }
    if (!level_open_) {
        return;
    }
    const bool won = session.Objectives == 0;
    const bool lost = session.level_lost();
    if (!won && !lost) {
        return;
    }
    level_open_ = false;
    level_decided_ = true;
    // The fight is over: a person lets go of the controls while the result comes up.
    if (kits::ShooterPlayer* player = player_.get()) {
        player->move_input = {};
        if (auto* weapons = player->object().get_component<kits::WeaponList>()) {
            weapons->ReleaseTrigger();
        }
    }
    LevelAttempt attempt;
    attempt.level = session.CurrentLevel;
    attempt.won = won;
    attempt.game_seconds = engine.clock().scaled_now - level_started_at_;
    attempt.round = round_;
    attempt.attempt = attempt_;
    deciding_ = attempt;
}

void AutoplayBot::record_result() {
    if (!deciding_) {
        return;
    }
    // Read when the result panel shows, which is when a win pays the tally into the balance.
    LevelAttempt attempt = *deciding_;
    deciding_.reset();
    attempt.kills = mission::GamePlayManager::Totalkills;
    attempt.headshots = mission::GamePlayManager::HeadShoots;
    if (const mission::GamePlayManager* manager = mission::GamePlayManager::instance.get()) {
        attempt.coins = manager->Coins();
    }
    attempts_.push_back(attempt);
    just_finished_ = attempt;
    if (plan_.stop_after > 0 && std::cmp_greater_equal(attempts_.size(), plan_.stop_after)) {
        finished_ = true;
    }
}

void AutoplayBot::fight(engine::Engine& engine) {
    kits::ShooterPlayer* player = player_.get();
    const double now = engine.clock().real_now;
    if (player == nullptr || now >= next_retarget_at_) {
        next_retarget_at_ = now + kRetargetSeconds;
        retarget(engine);
        player = player_.get();
    }
    if (player == nullptr || player->dead() || !briefing_done_) {
        return;
    }
    auto* weapons = player->object().get_component<kits::WeaponList>();
    const engine::Vec3 at = player->transform().position();

    // Low on health with a pack in sight: fetch it first.
    const engine::SceneObject* goal = nullptr;
    bool shooting = false;
    if (const kits::HealthPickup* pack = pickup_.get();
        pack != nullptr && player->hit_points < 0.45f * player->max_hit_points) {
        goal = &pack->object();
    } else if (const kits::ShooterEnemy* enemy = target_.get();
               enemy != nullptr && !enemy->dead()) {
        goal = &enemy->object();
        shooting = true;
    }
    if (goal == nullptr) {
        player->move_input = {};
        if (weapons != nullptr) {
            weapons->ReleaseTrigger();
        }
        return;
    }
    const engine::Vec3 offset = goal->transform().position() - at;
    const float distance = std::sqrt(offset.x * offset.x + offset.z * offset.z);
    kits::PlayerControls::face(*player, goal->transform().position(), shooting ? aim_error_ : 0.0f);
    // Holds its ground and lets the enemy come, closes in on one out of range, and backs off
    // from one that gets too close.
    const kits::WeaponBehavior* held = weapons != nullptr ? weapons->current_weapon() : nullptr;
    const float reach = held != nullptr ? held->range : kShootingDistance;
    float forward = 0.0f;
    if (!shooting || distance > reach) {
        forward = 1.0f;
    } else if (distance < kShootingDistance && dodge_) {
        forward = -1.0f;
    }
    kits::PlayerControls::walk(*player, engine::Vec2{shooting ? strafe_ : 0.0f, forward});
    if (weapons == nullptr) {
        return;
    }
    const bool in_range = shooting && held != nullptr && distance <= held->range;
    if (in_range && !weapons->trigger_held) {
        kits::PlayerControls::pull_trigger(*player);
    } else if (!in_range && weapons->trigger_held) {
        kits::PlayerControls::release_trigger(*player);
    }
}

std::size_t SoughtKindTable::home_of(const std::type_info* type, std::size_t mask) {
    // Type records are pointer-aligned and sit apart, so the bits above the alignment spread well.
    return (reinterpret_cast<std::uintptr_t>(type) >> 4) & mask;
}

SoughtKindTable::Kinds SoughtKindTable::of(const engine::Component& component) {
    const std::type_info* type = &typeid(component);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = home_of(type, mask);; at = (at + 1) & mask) {
        Slot& slot = slots_[at];
        if (slot.type == type) {
            return slot.kinds;
        }
        if (slot.type == nullptr) {
            slot = {type,
                    {.enemy = dynamic_cast<const kits::ShooterEnemy*>(&component) != nullptr,
                     .pack = dynamic_cast<const kits::HealthPickup*>(&component) != nullptr}};
            const Kinds kinds = slot.kinds;
            if (++used_ * 2 > slots_.size()) {
                grow();
            }
            return kinds;
        }
    }
}

void SoughtKindTable::grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (slot.type == nullptr) {
            continue;
        }
        std::size_t at = home_of(slot.type, mask);
        while (slots_[at].type != nullptr) {
            at = (at + 1) & mask;
        }
        slots_[at] = slot;
    }
}

void AutoplayBot::retarget(engine::Engine& engine) {
    if (player_.get() == nullptr) {
        player_ = engine.find_object_of_type<kits::ShooterPlayer>();
    }
    const kits::ShooterPlayer* player = player_.get();
    if (player == nullptr) {
        return;
    }
    const engine::Vec3 at = player->transform().position();
    const auto flat_distance = [&](const engine::SceneObject& object) {
        const engine::Vec3 offset = object.transform().position() - at;
        return offset.x * offset.x + offset.z * offset.z;
    };
    // One walk of the scene finds both, in scene order, so the first of two equally near wins.
    kits::ShooterEnemy* nearest = nullptr;
    kits::HealthPickup* nearest_pack = nullptr;
    engine.for_each_object(false, [&](engine::SceneObject& object) {
        object.for_each_component([&](engine::Component& found) {
            engine::Component* component = &found;
            const SoughtKindTable::Kinds kinds = sought_kinds_.of(found);
            // The table has seen this very type derive from the one sought.
            if (auto* enemy = kinds.enemy ? static_cast<kits::ShooterEnemy*>(component) : nullptr;
                enemy != nullptr && !enemy->dead() &&
                (nearest == nullptr ||
                 flat_distance(enemy->object()) < flat_distance(nearest->object()))) {
                nearest = enemy;
            }
            if (auto* pack = kinds.pack ? static_cast<kits::HealthPickup*>(component) : nullptr;
                pack != nullptr &&
                (nearest_pack == nullptr ||
                 flat_distance(pack->object()) < flat_distance(nearest_pack->object()))) {
                nearest_pack = pack;
            }
        });
        return true;
    });
    target_ = nearest;
    pickup_ = nearest_pack;
    // The hand wavers: a fresh aiming error and sidestep each time the bot looks again.
    const double sway = (1.0 - plan_.skill) * kWorstAimDegrees;
    aim_error_ = static_cast<float>(sway * (2.0 * random_.value() - 1.0));
    strafe_ = random_.value() < 0.3f ? (random_.value() < 0.5f ? -0.6f : 0.6f) : 0.0f;
    // A skilled player keeps its distance more often.
    dodge_ = random_.value() < plan_.skill * 0.5;
}

}  // namespace sortie::app
