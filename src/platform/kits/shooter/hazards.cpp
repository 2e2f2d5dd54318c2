/*
 * Turns standing near a spot into damage, tested on each update by distance on the ground plane. A
 * mine waits for its trigger, hands one Hit to explode and then destroys its own object. A zone
 * stays: it gathers the enemies inside from the HitTargets lists, then gives each a small hit
 * scaled by the frame time. Enemies count as inside once their hit circle touches the zone or
 * trigger circle, while the player is tested by position alone. The player is looked up in the
 * scene and kept in a Ref.
 */
#include "platform/kits/shooter/hazards.hpp"

#include <algorithm>
#include <vector>

#include "platform/engine/engine.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/scene_object.hpp"
#include "platform/engine/services.hpp"
#include "platform/kits/shooter/enemy.hpp"
#include "platform/kits/shooter/hit_sources.hpp"
#include "platform/kits/shooter/hit_targets.hpp"
#include "platform/kits/shooter/player.hpp"

namespace sortie::kits {
namespace {

// An enemy may be reachable through its parts or its bare body, so both lists are searched. With a
// radius of 1 and a part radius of 0.3, a part centred 1.25 away counts. Dead enemies are skipped,
// so a corpse sets nothing off.
bool living_enemy_within(engine::Vec3 center, float radius) {
    for (const auto& ref : HitTargets::parts()) {
        const ShooterBodyPart* part = ref.get();
        const ShooterEnemy* owner = part != nullptr ? part->linked_enemy() : nullptr;
        if (owner != nullptr && !owner->dead() &&
            flat_distance(part->transform().position(), center) <= radius + part->radius) {
            return true;
        }
    }
    for (const auto& ref : HitTargets::bodies()) {
        const ShooterEnemy* body = ref.get();
        if (body != nullptr && !body->dead() &&
            flat_distance(body->transform().position(), center) <= radius + body->body_radius) {
            return true;
        }
    }
    return false;
}

}  // namespace

void Mine::Detonate() {
    if (gone_) {
        return;
    }
    // Set before the blast, so a second Detonate, even one made while the blast is being
    // delivered, returns at once.
    gone_ = true;
    Hit blast;
    blast.damage = damage;
    blast.attacker_position = transform().position();
    blast.attacker = engine::ObjectRef(object());
    blast.from_player = from_player;
    explode(transform().position(), blast_radius, blast, /*hurts_player=*/true);
    object().engine().destroy(object());
}

void Mine::describe(engine::Fields& fields) {
    fields("trigger_radius", trigger_radius);
    fields("blast_radius", blast_radius);
    fields("damage", damage);
    fields("from_player", from_player);
    fields.handler("Detonate", [this] { Detonate(); });
}

void Mine::on_update() {
    const engine::Vec3 here = transform().position();
    if (from_player) {
        if (living_enemy_within(here, trigger_radius)) {
            Detonate();
        }
        return;
    }
    if (!player_) {
        player_ = object().engine().find_object_of_type<ShooterPlayer>();
    }
    if (const ShooterPlayer* player = player_.get();
        player != nullptr && !player->dead() &&
        flat_distance(player->transform().position(), here) <= trigger_radius) {
        Detonate();
    }
}

void DamageZone::describe(engine::Fields& fields) {
    fields("radius", radius);
    fields("damage_per_second", damage_per_second);
    fields("hurts_player", hurts_player);
}

void DamageZone::on_update() {
    const float damage = damage_per_second * engine::Time::delta();
    // At 20 per second and a frame of 0.02 seconds the damage is 0.4. A zero time step gives 0 and
    // ends the update here.
    if (!(damage > 0.0f)) {
        return;
    }
    const engine::Vec3 here = transform().position();
    // Chosen first, hit afterwards: a death may reshuffle the target lists.
    std::vector<engine::Ref<ShooterEnemy>> inside;
    for (const auto& ref : HitTargets::parts()) {
        const ShooterBodyPart* part = ref.get();
        ShooterEnemy* owner = part != nullptr ? part->linked_enemy() : nullptr;
        // An enemy with several parts inside is listed once, so it burns at the same rate however
        // many of them the zone touches.
        if (owner != nullptr &&
            flat_distance(part->transform().position(), here) <= radius + part->radius &&
            std::find(inside.begin(), inside.end(), engine::Ref<ShooterEnemy>(owner)) ==
                inside.end()) {
            inside.emplace_back(owner);
        }
    }
    for (const auto& ref : HitTargets::bodies()) {
        ShooterEnemy* body = ref.get();
        if (body != nullptr &&
            flat_distance(body->transform().position(), here) <= radius + body->body_radius &&
            std::find(inside.begin(), inside.end(), ref) == inside.end()) {
            inside.push_back(ref);
        }
    }
    Hit burn;
    burn.damage = damage;
    burn.attacker_position = here;
    burn.attacker = engine::ObjectRef(object());
    // Each Ref is resolved again, because a death earlier in this loop may have destroyed an enemy
    // listed later.
    for (const auto& ref : inside) {
        if (ShooterEnemy* enemy = ref.get()) {
            burn.direction = enemy->transform().position() - here;
            enemy->ApplyDamage(burn);
        }
    }
    if (!hurts_player) {
        return;
    }
    // One search per zone, so a scene without a player is not searched again on each frame.
    if (!searched_) {
        searched_ = true;
        player_ = object().engine().find_object_of_type<ShooterPlayer>();
    }
    if (ShooterPlayer* player = player_.get();
        player != nullptr && flat_distance(player->transform().position(), here) <= radius) {
        player->ApplyDamage(damage, here);
    }
}

}  // namespace sortie::kits
