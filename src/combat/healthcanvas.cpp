/*
 * Draws the bar from EnemyDamage's static hit points, so it needs no link to a particular enemy.
 */
#include "combat/healthcanvas.hpp"

#include "combat/enemy_damage.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/scene_object.hpp"

namespace sortie::combat {

void HEALTHCANVAS::describe(engine::Fields& fields) {
    fields("healthfill", healthfill);
}

void HEALTHCANVAS::on_start() {
    maxhealth = currenthealth = EnemyDamage::hipointhalthbar;
}

void HEALTHCANVAS::on_update() {
    currenthealth = EnemyDamage::hipointhalthbar;
    if (engine::Image* fill = healthfill.get()) {
        // Measured against the fixed kFullBar, not maxhealth: 50 hit points give a fill of 0.25.
        fill->set_fill_amount(EnemyDamage::hipointhalthbar / kFullBar);
    }
}

}  // namespace sortie::combat
