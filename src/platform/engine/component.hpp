#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/engine/handle.hpp"
#include "platform/engine/ref.hpp"
#include "platform/engine/sequence.hpp"

namespace sortie::engine {

class Collider;
class Engine;
class Scheduler;
class Fields;
class Gui;
class SceneObject;
class Transform;

class Component;

namespace detail {
template <class T>
struct MomentsOf;
}  // namespace detail

/// Whether a kind gives the frame step and the GUI pass bodies of its own. False only when it is
/// known to keep the do-nothing ones, so its components never join those walks. When unsure, true:
/// a component that does nothing there then leaves the walk after its first call.
struct OwnMoments {
    bool update = true;
    bool gui = true;
};

/// What every component of one kind shares: the name scene files and log lines use, how to make a
/// blank one for copies, and whether it steps and draws at all. Kept once per kind, so a component
/// holds one pointer to it.
struct ComponentKind {
    std::string_view name;
    std::unique_ptr<Component> (*make_blank)() = nullptr;
    OwnMoments own;
};

/// A contact between two objects' colliders, as seen from one of them.
struct Contact {
    ObjectRef other;
};

/// A behaviour attached to a scene object. Every lifecycle moment is one optional virtual; the
/// engine calls them inside its fault boundary, so an exception becomes an error line and the frame
/// goes on.
class Component {
  public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    // Components come from the engine's pool, so those made together lie together in memory.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;
    static void* operator new(std::size_t size, std::align_val_t alignment) {
        return ::operator new(size, alignment);
    }
    static void operator delete(void* block, std::size_t size,
                                std::align_val_t alignment) noexcept {
        ::operator delete(block, size, alignment);
    }

    [[nodiscard]] SceneObject& object() const { return *object_; }
    [[nodiscard]] Transform& transform() const;
    [[nodiscard]] ComponentId id() const { return id_; }
    /// The name scene files and log lines use for this kind of component.
    [[nodiscard]] std::string_view type_name() const {
        return kind_ != nullptr ? kind_->name : std::string_view{};
    }

    [[nodiscard]] bool enabled() const { return enabled_; }
    void set_enabled(bool enabled);
    /// Enabled, on an object active in the hierarchy, and not destroyed.
    [[nodiscard]] bool is_active_and_enabled() const { return live_; }
    [[nodiscard]] bool destroyed() const { return destroyed_; }

    /// Lists the designer-set fields and named handlers. The default has none.
    virtual void describe(Fields& fields);

    /// Delayed call after `delay` seconds of game time, keyed so it can be found and cancelled.
    void schedule(std::string_view key, double delay, std::function<void()> call);
    /// Repeating call: first after `delay`, then every `interval` seconds of game time (0: once a
    /// frame). A negative interval, or a NaN or infinite time, is refused with an error line. Calls
    /// keep firing while the object is hidden; they end with this component.
    void schedule_repeating(std::string_view key, double delay, double interval,
                            std::function<void()> call);
    /// Cancels every delayed and repeating call of this component.
    void cancel_scheduled();
    void cancel_scheduled(std::string_view key);
    [[nodiscard]] bool is_scheduled() const;
    [[nodiscard]] bool is_scheduled(std::string_view key) const;

    /// Makes a sequence with `make` and runs its first step now; later steps run between frames
    /// until it ends or this component's object is disabled or destroyed. The callable (a lambda
    /// with captures, or one calling a member coroutine) is kept alive with the running sequence,
    /// so its captures cannot dangle; a bare Sequence is not taken, since nothing would keep the
    /// captures of the lambda it came from.
    template <SequenceFactory F>
    void start_sequence(F&& make) {
        auto held =
            std::make_unique<detail::HeldSequenceMaker<std::decay_t<F>>>(std::forward<F>(make));
        Sequence sequence = held->make();
        start_held_sequence(std::move(sequence), std::move(held));
    }
    void stop_sequences();

  protected:
    virtual void on_create() {}
    virtual void on_enable() {}
    /// Before the first frame step, once.
    virtual void on_start() {}
    /// Not overridden: the component leaves the frame steps after its first.
    virtual void on_update();
    virtual void on_disable() {}
    virtual void on_destroy() {}
    virtual void on_contact(const Contact& /*contact*/) {}
    /// The immediate-mode GUI pass, after the frame's sequences.
    virtual void on_gui(Gui& gui);
    /// The collider this component is, when it is one: cheaper than a cast at every attach.
    [[nodiscard]] virtual Collider* as_collider() { return nullptr; }

  private:
    friend class Engine;       // calls the moments, keeps the lifecycle flags and list places
    friend class ObjectWorld;  // hands out ids and frees the component
    friend class SceneObject;  // attaches its components with their kind
    friend class Scheduler;    // marks who has work and refuses a dying owner's
    template <class T>
    friend struct detail::MomentsOf;  // tells at compile time which moments a kind overrides

    void start_held_sequence(Sequence sequence, std::unique_ptr<detail::SequenceMaker> maker);

    /// In no list now; may join one.
    static constexpr std::uint32_t kNoSlot = std::numeric_limits<std::uint32_t>::max();
    /// Never joins that list: it has nothing to do there.
    static constexpr std::uint32_t kNeverSlot = kNoSlot - 1;

    // Small on purpose: a frame touches every stepping component, and a small one shares its cache
    // line with the fields of the kind built on it.
    SceneObject* object_ = nullptr;
    ComponentId id_;
    const ComponentKind* kind_ = nullptr;
    std::uint32_t update_slot_ = kNoSlot;
    std::uint32_t gui_slot_ = kNoSlot;

    bool enabled_ = true;
    bool created_ = false;
    bool started_ = false;
    bool live_ = false;
    bool destroyed_ = false;
    /// Being destroyed: its work is ending, and no new work is taken.
    bool dying_ = false;
    /// Has ever asked for delayed calls or sequences; one that never has costs the scheduler
    /// nothing when it goes.
    bool had_work_ = false;
    bool is_collider_ = false;
};

namespace detail {

// The formatter in use mangles requires-expressions (it even writes namespace-closing comments
// inside them), so this one is laid out by hand.
// clang-format off
/// Which moments a kind gives a body of its own. A kind keeps Component's own only when looking
/// the name up in it finds Component's declaration; anything else (an override, an overload, an
/// override kept private) counts as its own.
template <class T>
struct MomentsOf {
    static constexpr bool keeps_update = requires {
        requires std::is_same_v<decltype(&T::on_update), void (Component::*)()>;
    };
    static constexpr bool keeps_gui = requires {
        requires std::is_same_v<decltype(&T::on_gui), void (Component::*)(Gui&)>;
    };
    static constexpr OwnMoments value{.update = !keeps_update, .gui = !keeps_gui};
};
// clang-format on

}  // namespace detail

template <class T>
ComponentId Ref<T>::component_id_of(const T* component) {
    return component != nullptr ? static_cast<const Component*>(component)->id() : ComponentId{};
}

}  // namespace sortie::engine
