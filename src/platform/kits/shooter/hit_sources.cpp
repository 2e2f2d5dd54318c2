/*
 * Works out what a shot or a blast reaches and delivers the hits, treating targets as circles on
 * the ground plane. Both entry points read the HitTargets lists, measure each candidate and settle
 * their choice before they deliver anything, since a delivery can change those lists. A shot keeps
 * only the nearest target along its ray; a blast keeps one target per enemy. Delivery goes through
 * Target, which calls ReceiveHit on a part or ApplyDamage on a bare body. The caller's Hit is
 * copied, so its direction and explosion flag are filled in without touching the original.
 */
#include "platform/kits/shooter/hit_sources.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/engine/engine.hpp"
#include "platform/engine/scene_object.hpp"
#include "platform/kits/shooter/enemy.hpp"
#include "platform/kits/shooter/hit_targets.hpp"
#include "platform/kits/shooter/player.hpp"

namespace sortie::kits {
namespace {

engine::Vec3 flat(engine::Vec3 v) {
    return {v.x, 0.0f, v.z};
}

float dot(engine::Vec3 a, engine::Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Distance along a unit ray to where it enters the circle; negative when it misses or the sphere
// lies behind the origin. An origin inside the sphere hits at 0.
float entry_distance(engine::Vec3 origin, engine::Vec3 unit, engine::Vec3 center, float radius) {
    const engine::Vec3 to_center = flat(center - origin);
    // The unit vector must be flat and of length 1 for this to be a distance. For a centre 5 ahead
    // and 0.3 to the side with radius 0.5, along is 5, miss_squared is 0.09, and the ray enters at
    // 5 - 0.4 = 4.6.
    const float along = dot(to_center, unit);
    const float miss_squared = dot(to_center, to_center) - along * along;
    const float radius_squared = radius * radius;
    if (miss_squared > radius_squared) {
        return -1.0f;
    }
    const float entry = along - std::sqrt(radius_squared - miss_squared);
    if (entry >= 0.0f) {
        return entry;
    }
    // The entry lies behind the origin, so the exit decides. With the centre 0.2 ahead and radius
    // 0.5 the exit is at 0.7, so the origin is inside and the result is 0; with the centre 2
    // behind, the exit is at -1.5 and it is a miss.
    return along + std::sqrt(radius_squared - miss_squared) >= 0.0f ? 0.0f : -1.0f;
}

// A zero vector stays zero instead of being divided by its length; fire_ray relies on this to
// recognise a shot without a ground direction.
engine::Vec3 unit_or_zero(engine::Vec3 v) {
    const float length = v.length();
    return length > 0.0f ? v * (1.0f / length) : engine::Vec3::zero();
}

// What a blast or shot lands on: a body part, or an enemy's bare body.
struct Target {
    // Exactly one of the two pointers is set in a chosen target; the default with neither set
    // delivers nothing.
    ShooterBodyPart* part = nullptr;
    ShooterEnemy* body = nullptr;
    float distance = 0.0f;

    void deliver(const Hit& hit) const {
        if (part != nullptr) {
            part->ReceiveHit(hit);
        } else if (body != nullptr) {
            body->ApplyDamage(hit);
        }
    }
};

}  // namespace

bool fire_ray(engine::Vec3 origin, engine::Vec3 direction, float range, const Hit& hit,
              RayEnd* end) {
    const engine::Vec3 unit = unit_or_zero(flat(direction));
    if (end != nullptr) {
        *end = {std::isfinite(range) ? std::max(range, 0.0f) : 0.0f, {}};
    }
    // A shot straight up or down has no direction left once flattened. The negated comparison also
    // turns away a NaN range. `end` has been filled by now, so these early returns leave it valid.
    if (unit == engine::Vec3::zero() || !(range > 0.0f)) {
        return false;
    }
    Target nearest;
    // Starting from the range makes the nearest-so-far test double as the range limit.
    float best = range;
    bool found = false;
    for (const auto& ref : HitTargets::parts()) {
        ShooterBodyPart* part = ref.get();
        if (part == nullptr) {
            continue;
        }
        const float at = entry_distance(origin, unit, part->transform().position(), part->radius);
        if (at >= 0.0f && at <= best) {
            best = at;
            nearest = {part, nullptr, at};
            found = true;
        }
    }
    for (const auto& ref : HitTargets::bodies()) {
        ShooterEnemy* body = ref.get();
        if (body == nullptr) {
            continue;
        }
        const float at =
            entry_distance(origin, unit, body->transform().position(), body->body_radius);
        // The strict comparison lets a part win over a bare body entered at the same distance.
        if (at >= 0.0f && at < best) {
            best = at;
            nearest = {nullptr, body, at};
            found = true;
        }
    }
    if (!found) {
        return false;
    }
    // Recorded before delivery, while the struck object is sure to exist; the hit may kill its
    // enemy and destroy it.
    if (end != nullptr) {
        end->distance = best;
        if (nearest.part != nullptr) {
            end->struck = nearest.part->object();
        } else {
            end->struck = nearest.body->object();
        }
    }
    Hit delivered = hit;
    delivered.direction = unit;
    nearest.deliver(delivered);
    return true;
}

int explode(engine::Vec3 center, float radius, const Hit& hit, bool hurts_player) {
    if (!(radius > 0.0f)) {
        return 0;
    }
    // One hit per enemy, through its part nearest the blast. Parts without an enemy are each their
    // own target, so the game still hears about them.
    struct Struck {
        engine::ObjectId enemy;
        Target target;
    };
    std::vector<Struck> struck;
    const auto consider = [&](engine::ObjectId enemy, Target target) {
        if (enemy) {
            for (Struck& already : struck) {
                if (already.enemy == enemy) {
                    // Nearest means the smallest distance to the target's centre, whatever its
                    // radius. If an enemy's head is at 2.0 and its torso at 1.5, the torso
                    // replaces the head and the enemy still has one entry.
                    if (target.distance < already.target.distance) {
                        already.target = target;
                    }
                    return;
                }
            }
        }
        struck.push_back({enemy, target});
    };
    for (const auto& ref : HitTargets::parts()) {
        ShooterBodyPart* part = ref.get();
        if (part == nullptr) {
            continue;
        }
        const float distance = flat_distance(part->transform().position(), center);
        if (distance <= radius + part->radius) {
            const ShooterEnemy* owner = part->linked_enemy();
            consider(owner != nullptr ? owner->object().id() : engine::ObjectId{},
                     {part, nullptr, distance});
        }
    }
    for (const auto& ref : HitTargets::bodies()) {
        ShooterEnemy* body = ref.get();
        if (body == nullptr) {
            continue;
        }
        const float distance = flat_distance(body->transform().position(), center);
        if (distance <= radius + body->body_radius) {
            // Goes through the same merge as the parts, so an enemy present in both lists is still
            // hit once.
            consider(body->object().id(), {nullptr, body, distance});
        }
    }
    // Deliver after choosing: a death below may destroy objects and reshuffle the target lists.
    std::vector<std::pair<engine::ObjectRef, Hit>> hits;
    hits.reserve(struck.size());
    for (const Struck& one : struck) {
        Hit blast = hit;
        blast.is_explosion = true;
        const engine::Component* receiver =
            one.target.part != nullptr ? static_cast<const engine::Component*>(one.target.part)
                                       : one.target.body;
        // Pushes flat and outward from the centre. A target exactly at the centre gets a zero
        // direction.
        blast.direction = unit_or_zero(flat(receiver->transform().position() - center));
        hits.emplace_back(engine::ObjectRef(receiver->object()), blast);
    }
    int count = 0;
    for (std::size_t i = 0; i < struck.size(); ++i) {
        // The targets hold raw pointers, so the ObjectRef taken beforehand must be checked before
        // one is used.
        if (!hits[i].first) {
            continue;  // gone with an enemy that died earlier in this blast
        }
        struck[i].target.deliver(hits[i].second);
        ++count;
    }
    // The player comes after the enemies and takes the full damage anywhere within the radius,
    // with no falloff and no allowance for body size.
    if (hurts_player) {
        if (auto* player = engine::Engine::current().find_object_of_type<ShooterPlayer>();
            player != nullptr && flat_distance(player->transform().position(), center) <= radius) {
            player->ApplyDamage(hit.damage, center);
        }
    }
    // Counts delivered hits, so a struck part without an enemy adds one as well.
    return count;
}

}  // namespace sortie::kits
