#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/engine/engine.hpp"
#include "platform/engine/random.hpp"
#include "platform/engine/ref.hpp"

namespace sortie::kits {
class HealthPickup;
class ShooterEnemy;
class ShooterPlayer;
}  // namespace sortie::kits

namespace sortie::app {

/// One try at one level, as the summary shows it.
struct LevelAttempt {
    std::int32_t level = 0;
    bool won = false;
    std::int32_t kills = 0;
    std::int32_t headshots = 0;
    /// The level's coin tally when it ended; paid into the balance only on a win.
    std::int32_t coins = 0;
    double game_seconds = 0.0;
    /// Which time through the levels this was (1 unless the run has several rounds).
    std::int32_t round = 1;
    /// Which try at this level in its round, from 1.
    std::int32_t attempt = 1;
};

/// Why a run ended before it had played what it was asked to.
struct RunStop {
    std::int32_t level = 0;
    std::string reason;
};

struct BotPlan {
    std::int32_t first_level = 1;
    std::int32_t last_level = 3;
    /// 0 to 1: how close to the enemy the bot's aim lands.
    double skill = 0.7;
    std::uint64_t seed = 1;
    std::int32_t attempts_per_level = 3;
    /// How many times the levels are played through in one session; each new round starts from
    /// the main menu with a visit to the shop, as a returning player would.
    std::int32_t rounds = 1;
    /// Ends the run once this many levels have been played, retries counted; 0 for no limit.
    std::int32_t stop_after = 0;
};

/// What the bot's look around seeks in a component, settled once per dynamic type rather than
/// cast for every component of every object at each look. A few dozen types meet in a campaign,
/// so an open-addressed table of type pointers finds each in about one probe.
class SoughtKindTable {
  public:
    struct Kinds {
        bool enemy = false;
        bool pack = false;
    };
    [[nodiscard]] Kinds of(const engine::Component& component);

  private:
    struct Slot {
        const std::type_info* type = nullptr;
        Kinds kinds;
    };
    [[nodiscard]] static std::size_t home_of(const std::type_info* type, std::size_t mask);
    void grow();
    std::vector<Slot> slots_ = std::vector<Slot>(64);
    std::size_t used_ = 0;
};

/// Plays the game the way a person would: it only presses buttons that are on screen, found by
/// their object paths, and fights through the shooter kit's controls. It thinks a few times a
/// second of real time, like a person at a screen, and steers every frame while fighting.
class AutoplayBot {
  public:
    explicit AutoplayBot(BotPlan plan);

    /// Looks at the running game after a frame and acts on it.
    void act(engine::Engine& engine);

    [[nodiscard]] bool finished() const { return finished_; }
    /// The first place where the run fell short of its plan (three losses, a locked level, a level
    /// the scenes lack, a scene that never moves on), if it did.
    [[nodiscard]] const std::optional<RunStop>& stopped() const { return stopped_; }
    [[nodiscard]] const std::vector<LevelAttempt>& attempts() const { return attempts_; }
    /// The level the bot is playing, or on its way to.
    [[nodiscard]] std::int32_t target_level() const { return target_level_; }
    /// Coins paid by the shop's rewarded ad, the shortage panel's free coins, and coins spent on
    /// guns.
    [[nodiscard]] std::int32_t rewarded() const { return rewarded_; }
    [[nodiscard]] std::int32_t free_coins() const { return free_coins_; }
    [[nodiscard]] std::int32_t spent() const { return spent_; }
    /// How many times each scene was entered, retries of a level included.
    [[nodiscard]] const std::map<std::string, std::int32_t>& scene_visits() const {
        return scene_visits_;
    }
    /// Set when an attempt has just ended; the caller takes it for its progress line.
    std::optional<LevelAttempt> take_finished_attempt();

  private:
    void enter_scene(engine::Engine& engine, const std::string& scene);
    void think(engine::Engine& engine);
    void think_main_menu(engine::Engine& engine);
    void think_mode_selection(engine::Engine& engine);
    void think_level_selection(engine::Engine& engine);
    void think_shop(engine::Engine& engine);
    void think_cut_scene(engine::Engine& engine);
    void think_gameplay(engine::Engine& engine);
    void watch_level(engine::Engine& engine);
    void record_result();
    void fight(engine::Engine& engine);
    void retarget(engine::Engine& engine);
    void stop(std::string why);
    void fall_short(std::string why);
    void leave_shop(engine::Engine& engine);
    [[nodiscard]] bool last_round() const { return round_ >= plan_.rounds; }

    [[nodiscard]] std::optional<std::int32_t> cheapest_unowned_gun(engine::Engine& engine) const;
    bool press(engine::Engine& engine, std::string_view path);
    [[nodiscard]] static engine::ObjectId scene_identity(const engine::Engine& engine);
    [[nodiscard]] static bool visible(const engine::Engine& engine, std::string_view path);

    BotPlan plan_;
    engine::RandomSource random_;
    std::string scene_;
    engine::ObjectId scene_identity_;
    double scene_entered_at_ = 0.0;  ///< Real seconds.
    double next_think_at_ = 0.0;
    bool finished_ = false;
    std::optional<RunStop> stopped_;

    std::int32_t target_level_ = 0;
    std::int32_t attempt_ = 0;  ///< Attempts of the target level so far.
    std::int32_t round_ = 1;
    bool level_open_ = false;
    bool level_decided_ = false;
    bool paused_once_ = false;
    double level_started_at_ = 0.0;  ///< Scaled seconds.
    bool returning_to_menu_ = false;
    int scene_step_ = 0;
    bool briefing_done_ = false;
    bool autoshot_done_ = false;
    std::int32_t browsing_gun_ = 1;
    /// The guns the shop shows, read when the shop opens.
    std::int32_t shop_guns_ = 0;
    bool shop_topped_up_ = false;
    /// Gun prices as the shop's price label showed them.
    std::map<std::int32_t, std::int32_t> prices_;
    bool shop_wanted_ = true;
    bool shop_rewarded_ = false;
    bool main_menu_seen_ = false;
    std::int32_t coins_before_action_ = 0;
    /// The balance when the shop opened, and what was bought and given for free there since.
    std::int32_t coins_at_shop_entry_ = 0;
    std::int32_t shop_spent_ = 0;
    std::int32_t shop_free_ = 0;
    /// Looks at the balance this many times at most for an ad's reward before going on.
    static constexpr int kRewardWaitTicks = 900;
    int reward_wait_ = 0;

    engine::Ref<kits::ShooterPlayer> player_;
    engine::Ref<kits::ShooterEnemy> target_;
    engine::Ref<kits::HealthPickup> pickup_;
    double next_retarget_at_ = 0.0;
    SoughtKindTable sought_kinds_;
    float aim_error_ = 0.0f;
    float strafe_ = 0.0f;
    bool dodge_ = false;

    std::vector<LevelAttempt> attempts_;
    std::optional<LevelAttempt> just_finished_;
    /// The attempt whose verdict is in and whose figures come with its result panel.
    std::optional<LevelAttempt> deciding_;
    std::int32_t rewarded_ = 0;
    std::int32_t free_coins_ = 0;
    std::int32_t spent_ = 0;
    std::map<std::string, std::int32_t> scene_visits_;
};

}  // namespace sortie::app
