/*
 * Keeps the two shared lists of current targets, which hit sources read and targets join or leave.
 * Each member stores its own index in target_slot_, so leaving needs no search, at the price that
 * list order is not kept. The stored index and the list must change together.
 */
#include "platform/kits/shooter/hit_targets.hpp"

#include <limits>

#include "platform/engine/engine.hpp"
#include "platform/kits/shooter/enemy.hpp"

namespace sortie::kits {
namespace {

constexpr std::size_t kNoSlot = std::numeric_limits<std::size_t>::max();

std::vector<engine::Ref<ShooterBodyPart>> live_parts;
std::vector<engine::Ref<ShooterEnemy>> live_bodies;

const bool registered = engine::Engine::register_class_wide_reset([] {
    live_parts.clear();
    live_bodies.clear();
});

}  // namespace

// Swap-remove: the last entry takes the leaver's slot.
template <class T>
void HitTargets::take_out(std::vector<engine::Ref<T>>& list, T& leaver) {
    std::size_t& slot = leaver.target_slot_;
    // A reset empties the lists without touching the members' slots, so a slot may lie past the
    // end; it is then only forgotten.
    if (slot >= list.size()) {
        slot = kNoSlot;
        return;
    }
    // With A, B, C in the list and B leaving slot 1, C is copied into slot 1 and its stored slot
    // goes from 2 to 1. Without that update C would later remove the wrong entry.
    if (slot + 1 != list.size()) {
        list[slot] = list.back();
        if (T* moved = list[slot].get()) {
            moved->target_slot_ = slot;
        }
    }
    list.pop_back();
    slot = kNoSlot;
}

void HitTargets::join(ShooterBodyPart& part) {
    if (part.target_slot_ != kNoSlot) {
        return;
    }
    // The size before the append is the index the new entry gets.
    part.target_slot_ = live_parts.size();
    live_parts.emplace_back(part);
}

void HitTargets::leave(ShooterBodyPart& part) {
    if (part.target_slot_ != kNoSlot) {
        take_out(live_parts, part);
    }
}

void HitTargets::join(ShooterEnemy& enemy) {
    if (enemy.target_slot_ != kNoSlot) {
        return;
    }
    enemy.target_slot_ = live_bodies.size();
    live_bodies.emplace_back(enemy);
}

void HitTargets::leave(ShooterEnemy& enemy) {
    if (enemy.target_slot_ != kNoSlot) {
        take_out(live_bodies, enemy);
    }
}

const std::vector<engine::Ref<ShooterBodyPart>>& HitTargets::parts() {
    return live_parts;
}

const std::vector<engine::Ref<ShooterEnemy>>& HitTargets::bodies() {
    return live_bodies;
}

}  // namespace sortie::kits
