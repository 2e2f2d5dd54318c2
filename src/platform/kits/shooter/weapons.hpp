#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/engine/component.hpp"
#include "platform/engine/math.hpp"
#include "platform/engine/ref.hpp"

namespace sortie::kits {

/// The last shot a gun fired, as the window shows it: from the muzzle to where it ended.
struct ShotRecord {
    engine::Vec3 from;
    engine::Vec3 to;
    /// The body part (or bare enemy) it struck; unset for a miss.
    engine::ObjectRef struck;
};

/// One gun of the kit. It shoots along its holder's facing through the aimed-shot hit source.
class WeaponBehavior : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "WeaponBehavior";

    /// Read by every weapon: while set, a held trigger keeps firing at the weapon's rate; while
    /// clear, each pull fires one shot.
    static bool automatic_fire;

    /// Whether the player owns this gun.
    bool haveWeapon = false;
    float damage = 25.0f;
    float range = 60.0f;
    /// Game seconds between two shots.
    float fire_interval = 0.2f;

    /// One shot if the weapon is ready. `holder` is the object the shot leaves from and faces
    /// with. Returns true when the shot hit something.
    bool Fire(const engine::SceneObject& holder);
    [[nodiscard]] bool ready() const;
    [[nodiscard]] std::int32_t shots_fired() const { return shots_fired_; }
    [[nodiscard]] const ShotRecord& last_shot() const { return last_shot_; }

    void describe(engine::Fields& fields) override;

  private:
    double next_shot_at_ = 0.0;
    std::int32_t shots_fired_ = 0;
    ShotRecord last_shot_;
};

/// The player's weapon list: weapon objects in order, the one to start with, and selection by
/// position. It sits on the player's object and fires the selected weapon.
class WeaponList : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "WeaponList";

    std::vector<engine::ObjectRef> weapons;
    std::int32_t firstWeapon = 0;
    /// Held by the fire button; read each frame.
    bool trigger_held = false;

    /// Shows the weapon at `index` and hides the others. An off-hand throw leaves the held weapon
    /// in place. A position outside the list is refused with an error line.
    bool selectWeapon(std::int32_t index, bool offhand = false);
    [[nodiscard]] std::int32_t current_index() const { return current_; }
    /// The weapon behaviour of the weapon object at `index`, or nullptr (with no line) when there
    /// is none.
    [[nodiscard]] WeaponBehavior* weapon_at(std::int32_t index) const;
    [[nodiscard]] WeaponBehavior* current_weapon() const { return weapon_at(current_); }

    /// One press of the fire button. Refused while the player holding the list is dead.
    void PullTrigger();
    /// False while the player holding the list is dead.
    [[nodiscard]] bool holder_can_fire() const;
    void ReleaseTrigger() { trigger_held = false; }

    void describe(engine::Fields& fields) override;

  protected:
    void on_start() override;
    void on_update() override;

  private:
    std::int32_t current_ = -1;
};

}  // namespace sortie::kits
