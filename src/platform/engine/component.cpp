/*
 * Passes a component's requests on to the engine that owns its object, which keeps the lists and
 * the scheduler they act on. Each such call goes through object_, which is null until
 * Engine::attach_component sets it, so a constructor must not schedule, start a sequence or switch
 * itself on or off. Delayed calls and sequences are found again by the component's id.
 */
#include "platform/engine/component.hpp"

#include "platform/engine/engine.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/text.hpp"
#include "platform/engine/world/component_pool.hpp"

namespace sortie::engine {

void* Component::operator new(std::size_t size) {
    return ComponentPool::allocate(size);
}

// The virtual destructor makes `size` that of the most derived type, so the pool is told the same
// size here as at allocation.
void Component::operator delete(void* block, std::size_t size) noexcept {
    ComponentPool::release(block, size);
}

Transform& Component::transform() const {
    return object_->transform();
}

// enabled_ is left to the engine, which compares it with the new value first: setting it here
// would make the change look already done and skip on_enable or on_disable.
void Component::set_enabled(bool enabled) {
    object_->engine().set_component_enabled(*this, enabled);
}

void Component::describe(Fields& /*fields*/) {}

// Also marks the slot kNeverSlot, so an override that calls this body takes itself out of the
// frame steps.
void Component::on_update() {
    object_->engine().stop_stepping(*this);
}

void Component::on_gui(Gui& /*gui*/) {
    object_->engine().stop_gui(*this);
}

// The -1.0 takes the interval's place for a call that does not repeat, which is why
// schedule_repeating lets no negative interval through.
void Component::schedule(std::string_view key, double delay, std::function<void()> call) {
    object_->engine().scheduler().schedule(*this, key, delay, -1.0, std::move(call));
}

void Component::schedule_repeating(std::string_view key, double delay, double interval,
                                   std::function<void()> call) {
    // An interval of 0 passes, and so does NaN, which compares false here and goes on to the
    // scheduler.
    if (interval < 0.0) {
        object_->engine().logger().error(
            std::string(type_name()) + " on " + in_quotes(object_->path()) + ": repeating call " +
            in_quotes(key) + " refused: its interval must not be negative");
        return;
    }
    object_->engine().scheduler().schedule(*this, key, delay, interval, std::move(call));
}

void Component::cancel_scheduled() {
    object_->engine().scheduler().cancel(id_);
}

void Component::cancel_scheduled(std::string_view key) {
    object_->engine().scheduler().cancel(id_, key);
}

bool Component::is_scheduled() const {
    return object_->engine().scheduler().is_scheduled(id_);
}

bool Component::is_scheduled(std::string_view key) const {
    return object_->engine().scheduler().is_scheduled(id_, key);
}

void Component::start_held_sequence(Sequence sequence,
                                    std::unique_ptr<detail::SequenceMaker> maker) {
    Engine& engine = object_->engine();
    // The first step runs now, inside this call: a frame asked for from it would free what the
    // step and this call still hold, as from any other moment.
    struct Moment {
        int& running;
        explicit Moment(int& count) : running(count) { ++running; }
        // Runs on every way out, an exception from start() included, so the engine's count cannot
        // stay raised.
        ~Moment() { --running; }
        Moment(const Moment&) = delete;
        Moment& operator=(const Moment&) = delete;
    } moment(engine.moments_running_);
    engine.scheduler().start(*this, std::move(sequence), std::move(maker));
}

void Component::stop_sequences() {
    object_->engine().scheduler().stop_sequences(id_);
}

}  // namespace sortie::engine
