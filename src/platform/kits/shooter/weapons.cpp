/*
 * Fires the kit's guns and decides which one fires. WeaponList holds the selection and the trigger
 * state, and each WeaponBehavior keeps its own time for the next shot. A pull fires at once
 * through PullTrigger(); on_update() adds further shots only while the trigger is held and
 * automatic_fire is set. Both paths check that the holder is alive and end in Fire(), which
 * refuses a shot that comes too early.
 */
#include "platform/kits/shooter/weapons.hpp"

#include <string>

#include "platform/engine/engine.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/scene_object.hpp"
#include "platform/engine/services.hpp"
#include "platform/kits/shooter/hit_sources.hpp"
#include "platform/kits/shooter/player.hpp"

namespace sortie::kits {

bool WeaponBehavior::automatic_fire = false;

namespace {
// The constant exists for its initialiser, which registers the reset at program start. The flag is
// static, so a new weapon object does not bring back its default.
const bool class_wide_reset_registered =
    engine::Engine::register_class_wide_reset([] { WeaponBehavior::automatic_fire = false; });
}  // namespace

bool WeaponBehavior::ready() const {
    return engine::Time::now() >= next_shot_at_;
}

bool WeaponBehavior::Fire(const engine::SceneObject& holder) {
    if (!ready()) {
        return false;
    }
    // The wait counts from this shot, hit or miss, not from when the shot became possible: with an
    // interval of 0.2, a shot at 10.05 allows the next at 10.25.
    next_shot_at_ = engine::Time::now() + static_cast<double>(fire_interval);
    ++shots_fired_;
    const engine::Transform& from = holder.transform();
    Hit hit;
    hit.damage = damage;
    hit.direction = from.forward();
    hit.attacker_position = from.position();
    hit.attacker = holder;
    hit.from_player = holder.get_component<ShooterPlayer>() != nullptr;
    RayEnd end;
    const bool struck = fire_ray(from.position(), from.forward(), range, hit, &end);
    const engine::Vec3 forward = from.forward();
    const engine::Vec3 flat_forward{forward.x, 0.0f, forward.z};
    const float length = flat_forward.length();
    // A holder facing straight up or down has no level direction; the zero vector avoids a
    // division by zero, and the record then ends where it starts.
    const engine::Vec3 unit = length > 0.0f ? flat_forward * (1.0f / length) : engine::Vec3{};
    last_shot_ = {from.position(), from.position() + unit * end.distance, end.struck};
    return struck;
}

void WeaponBehavior::describe(engine::Fields& fields) {
    fields("haveWeapon", haveWeapon);
    fields("damage", damage);
    fields("range", range);
    fields("fire_interval", fire_interval);
}

WeaponBehavior* WeaponList::weapon_at(std::int32_t index) const {
    // This also covers the -1 that current_ holds before a selection, so current_weapon() gives
    // nullptr then.
    if (index < 0 || static_cast<std::size_t>(index) >= weapons.size()) {
        return nullptr;
    }
    engine::SceneObject* weapon = weapons[static_cast<std::size_t>(index)].get();
    return weapon != nullptr ? weapon->get_component<WeaponBehavior>() : nullptr;
}

bool WeaponList::selectWeapon(std::int32_t index, bool offhand) {
    if (index < 0 || static_cast<std::size_t>(index) >= weapons.size()) {
        engine::Log::error("WeaponList on " + object().path() + ": no weapon at position " +
                           std::to_string(index) + " (the list holds " +
                           std::to_string(weapons.size()) + ")");
        return false;
    }
    // The position has been checked by now, so an off-hand request can still fail, but it changes
    // neither the selection nor what is shown.
    if (offhand) {
        return true;
    }
    for (std::size_t i = 0; i < weapons.size(); ++i) {
        // An empty entry is skipped here but can still become the selection; a pull then fires
        // nothing.
        if (engine::SceneObject* weapon = weapons[i].get()) {
            weapon->set_active(static_cast<std::int32_t>(i) == index);
        }
    }
    current_ = index;
    return true;
}

bool WeaponList::holder_can_fire() const {
    const auto* player = object().get_component<ShooterPlayer>();
    // A list on an object without a ShooterPlayer has no death to check and may fire.
    return player == nullptr || !player->dead();
}

void WeaponList::PullTrigger() {
    // A dead soldier's finger stays off the trigger, whoever presses the button.
    if (!holder_can_fire()) {
        trigger_held = false;
        return;
    }
    // Set even when no shot follows, because PlayerControls::pull_trigger() reads it as the sign
    // that the pull was accepted.
    trigger_held = true;
    if (WeaponBehavior* weapon = current_weapon()) {
        weapon->Fire(object());
    }
}

void WeaponList::describe(engine::Fields& fields) {
    fields("weapons", weapons);
    fields("firstWeapon", firstWeapon);
    fields.handler("PullTrigger", [this] { PullTrigger(); });
    fields.handler("ReleaseTrigger", [this] { ReleaseTrigger(); });
    fields.handler("selectWeapon", [this](std::int32_t index) { selectWeapon(index); });
}

void WeaponList::on_start() {
    // A selection made before the start is kept. If firstWeapon is out of range, current_ stays
    // -1.
    if (current_ < 0 && !weapons.empty()) {
        selectWeapon(firstWeapon);
    }
}

void WeaponList::on_update() {
    if (!trigger_held) {
        return;
    }
    if (!holder_can_fire()) {
        // Letting go on death means that firing needs a new pull, even if the player lives again.
        trigger_held = false;
        return;
    }
    if (!WeaponBehavior::automatic_fire) {
        // Semi-automatic: the pull itself fired; holding on does nothing more.
        return;
    }
    if (WeaponBehavior* weapon = current_weapon(); weapon != nullptr && weapon->ready()) {
        weapon->Fire(object());
    }
}

}  // namespace sortie::kits
