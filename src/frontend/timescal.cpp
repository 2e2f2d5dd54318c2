/*
 * Runs the clock at normal speed when enabled and stops it after kRunSeconds; disabling first
 * cancels the pending stop, so a closed panel cannot freeze the game.
 */
#include "frontend/timescal.hpp"

#include "platform/engine/fields.hpp"
#include "platform/engine/services.hpp"

namespace sortie::frontend {

void timescal::describe(engine::Fields& fields) {
    fields.handler("TimeOn", [this] { TimeOn(); });
}

void timescal::on_enable() {
    engine::Time::set_scale(1.0f);
    schedule("TimeOn", kRunSeconds, [this] { TimeOn(); });
}

void timescal::on_disable() {
    cancel_scheduled("TimeOn");
}

void timescal::TimeOn() {
    engine::Time::set_scale(0.0f);
}

}  // namespace sortie::frontend
