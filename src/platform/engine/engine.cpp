#include "platform/engine/engine.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "platform/engine/class_wide_reset.hpp"
#include "platform/engine/field_json.hpp"
#include "platform/engine/physics.hpp"
#include "platform/engine/text.hpp"
#include "platform/engine/world/component_pool.hpp"

namespace sortie::engine {
namespace {

// Set once the process's engine has gone at exit. A plain flag, never destroyed itself, so a late
// caller can still read it.
constinit bool g_engine_gone_at_exit = false;

/// The process's engine. When it goes at exit, nothing may build another into it.
struct RunningEngine {
    std::unique_ptr<Engine> engine;
    RunningEngine() = default;
    RunningEngine(const RunningEngine&) = delete;
    RunningEngine& operator=(const RunningEngine&) = delete;
    ~RunningEngine() {
        engine.reset();
        g_engine_gone_at_exit = true;
    }
};

RunningEngine& running_engine() {
    ComponentPool::prepare();  // built first, so it goes after the engine at exit
    static RunningEngine holder;
    return holder;
}

/// Every engine alive, so a handle finds the one that issued it. Only the main thread makes and
/// ends engines. Never destroyed, since the process's engine goes at exit after other statics.
std::vector<Engine*>& live_engines() {
    static auto* const engines = new std::vector<Engine*>();
    return *engines;
}

/// Teardown rounds before giving up on destructors that keep making more to free.
constexpr int kMostTeardownRounds = 8;

std::vector<ComponentId> component_ids(const SceneObject& object) {
    std::vector<ComponentId> ids;
    for (const Component* component : object.components()) {
        ids.push_back(component->id());
    }
    return ids;
}

std::vector<ObjectId> child_ids(const SceneObject& object) {
    std::vector<ObjectId> ids;
    for (const SceneObject* child : object.children()) {
        ids.push_back(child->id());
    }
    return ids;
}

bool is_in_subtree(const SceneObject& object, const SceneObject& root) {
    for (const SceneObject* at = &object; at != nullptr; at = at->parent()) {
        if (at == &root) {
            return true;
        }
    }
    return false;
}

}  // namespace

Engine::Engine(EngineConfig config) : config_(config), services_(config.random_seed) {
    live_engines().push_back(this);
    const EngineConfig defaults;
    if (!(config_.fixed_step >= kShortestFrame && config_.fixed_step <= kLongestFrame)) {
        services_.logger.error("Frame length " + std::to_string(config_.fixed_step) +
                               " refused: it must be from " + std::to_string(kShortestFrame) +
                               " to " + std::to_string(kLongestFrame) + " seconds; using " +
                               std::to_string(defaults.fixed_step));
        config_.fixed_step = defaults.fixed_step;
    }
    if (config_.background_load_frames < 1) {
        services_.logger.error("Background load length of " +
                               std::to_string(config_.background_load_frames) +
                               " frames refused: it must be at least 1; using " +
                               std::to_string(defaults.background_load_frames));
        config_.background_load_frames = defaults.background_load_frames;
    }
}

Engine::~Engine() {
    // This engine is the current one until its game code is gone (the scene builders' captures
    // too), so a destructor that asks for the engine finds this one, never another engine or a
    // new one built mid-teardown.
    {
        const Running running(*this);
        tear_down();
        scene_loading_.catalog().clear();
        refused_object_.reset();
    }
    if (current_ == this) {
        make_current(nullptr);
    }
    std::erase(live_engines(), this);
}

bool Engine::alive(const Engine* engine) {
    return engine != nullptr &&
           std::find(live_engines().begin(), live_engines().end(), engine) != live_engines().end();
}

Engine* Engine::find_issuer(std::uint32_t world) {
    for (Engine* engine : live_engines()) {
        if (engine->world_.serial() == world) {
            return engine;
        }
    }
    return nullptr;
}

void Engine::destroy_all_roots() {
    for (SceneObject* root : roots()) {
        destroy(*root);
    }
}

void Engine::tear_down() {
    tearing_down_ = true;
    // As a scene change does: every component hears on_disable and on_destroy, and its work ends.
    destroy_all_roots();
    scheduler_.refuse_new_work();
    if (const std::size_t dropped = services_.main_thread->close(); dropped > 0) {
        services_.logger.warning(std::to_string(dropped) +
                                 " pieces of work handed to the main thread were dropped: the "
                                 "engine they were meant for is being torn down");
    }
    // Rounds, because a destructor may still bury something (a component added to the object
    // that making one hands back now) that the next round takes away.
    for (int round = 1;; ++round) {
        // Coroutine frames first: their locals may hold handles or call back in, never the other
        // way round.
        const bool ended_work = scheduler_.end_everything();
        ObjectWorld::Remains remains = world_.take_everything();
        updatables_.clear();
        gui_components_.clear();
        colliders_.clear();
        pending_first_runs_.clear();
        held_awakenings_.clear();
        mark_frame_work();
        if (!ended_work && remains.empty()) {
            return;
        }
        if (round > kMostTeardownRounds) {
            // Each round's destructors made more for the next: what is left stays unfreed (and
            // its destructors unrun) to the end of the process, where looping would never end.
            services_.logger.error("Teardown gave up after " + std::to_string(kMostTeardownRounds) +
                                   " rounds: destructors keep making components to free");
            static auto* const kept = new std::vector<ObjectWorld::Remains>();
            kept->push_back(std::move(remains));
            return;
        }
        remains.free();
    }
}

Engine& Engine::create_current() {
    if (g_engine_gone_at_exit) {
        // Building an engine into a static that has been destroyed would be undefined behaviour.
        std::fputs("[error] The engine was reached after it had been torn down at exit\n", stderr);
        std::abort();
    }
    running_engine().engine = std::make_unique<Engine>();
    make_current(running_engine().engine.get());
    return *current_;
}

Engine& Engine::reset(EngineConfig config) {
    if (current_ != nullptr && current_->busy()) {
        // The old engine's frame, moment or teardown is on the stack below this call.
        current_->services_.logger.error(
            "Engine reset refused: a frame, a component's moment or a teardown is running");
        return *current_;
    }
    // The old engine stays current while it goes, so its destructors reach it and not a new one.
    running_engine().engine.reset();
    make_current(nullptr);
    reset_class_wide_values();
    running_engine().engine = std::make_unique<Engine>(config);
    make_current(running_engine().engine.get());
    return *current_;
}

bool Engine::register_class_wide_reset(std::function<void()> reset) {
    return engine::register_class_wide_reset(std::move(reset));
}

void Engine::load_scene(std::string_view name) {
    mark_frame_work();
    scene_loading_.load(name);
}

LoadOperation Engine::load_scene_in_background(std::string_view name) {
    mark_frame_work();
    return scene_loading_.load_in_background(name, config_.background_load_frames);
}

void Engine::set_audio_volume(float volume) {
    if (!(volume >= 0.0f && volume <= 1.0f)) {
        services_.logger.error("Volume " + std::to_string(volume) +
                               " refused: it must be from 0 to 1");
        return;
    }
    services_.audio.set_volume(volume);
}

void Engine::set_sleep_timeout(int timeout) {
    if (timeout <= 0 && timeout != ScreenFacts::kNeverSleep &&
        timeout != ScreenFacts::kSystemSetting) {
        services_.logger.error("Sleep timeout " + std::to_string(timeout) +
                               " refused: it must be a number of seconds, never-sleep (" +
                               std::to_string(ScreenFacts::kNeverSleep) +
                               ") or the system's setting (" +
                               std::to_string(ScreenFacts::kSystemSetting) + ")");
        return;
    }
    services_.screen.sleep_timeout = timeout;
}

void Engine::set_target_frame_rate(int rate) {
    if (rate <= 0 && rate != -1) {
        services_.logger.error("Target frame rate " + std::to_string(rate) +
                               " refused: it must be a number of frames a second, or -1 for "
                               "the platform's own");
        return;
    }
    services_.application.target_frame_rate = rate;
}

void Engine::set_time_scale(float scale) {
    if (!(scale >= 0.0f && scale <= kHighestTimeScale)) {
        services_.logger.error("Time scale " + std::to_string(scale) +
                               " refused: it must be from 0 to " +
                               std::to_string(kHighestTimeScale));
        return;
    }
    clock_.scale = scale;
}

// ---- Objects and components

SceneObject& Engine::inert_object(std::string_view name) {
    SceneObject& object = create_object(name);
    destroy(object);
    return object;
}

bool Engine::in_dying_subtree(const SceneObject& object) const {
    if (object.destroyed_) {
        return true;
    }
    if (destroying_ == 0) {
        return false;
    }
    for (const SceneObject* at = object.parent_; at != nullptr; at = at->parent_) {
        if (at->destroyed_) {
            return true;
        }
    }
    return false;
}

bool Engine::refuse_placement(std::string_view action, std::string_view verb,
                              const SceneObject* subject, std::string_view name,
                              const SceneObject* parent) {
    if (subject != nullptr && refuse_foreign(*subject, action)) {
        return true;
    }
    if (parent == nullptr) {
        return false;
    }
    if (refuse_foreign(*parent, std::string(action) + " " + in_quotes(name))) {
        return true;
    }
    if (in_dying_subtree(*parent)) {
        services_.logger.error(in_quotes(subject != nullptr ? subject->path() : std::string(name)) +
                               " cannot be " + std::string(verb) + " under " +
                               in_quotes(parent->path()) + ": that object has been destroyed");
        return true;
    }
    return false;
}

bool Engine::refuse_foreign(const SceneObject& object, std::string_view what) {
    if (&object.engine_ == this) [[likely]] {
        return false;
    }
    services_.logger.error(std::string(what) + " refused: " + in_quotes(object.name_) +
                           " belongs to another engine");
    return true;
}

SceneObject& Engine::create_object(std::string_view name, SceneObject* parent) {
    if (tearing_down_) [[unlikely]] {
        services_.logger.error(in_quotes(name) +
                               " cannot be created: the engine is being torn down");
        return refused_object();
    }
    if (refuse_placement("Creating", "created", nullptr, name, parent)) {
        return inert_object(name);
    }
    const ObjectId id = world_.reserve_object_slot();
    return world_.settle(std::unique_ptr<SceneObject>(new SceneObject(*this, id, name)), parent);
}

SceneObject& Engine::refused_object() {
    if (!refused_object_) {
        refused_object_.reset(new SceneObject(*this, ObjectId{}, ""));
        refused_object_->destroyed_ = true;
    }
    return *refused_object_;
}

SceneObject& Engine::create_template(std::string_view name) {
    SceneObject& root = create_object(name);
    root.template_root_ = true;
    return root;
}

void Engine::attach_component(SceneObject& object, std::unique_ptr<Component> component) {
    Component& attached = *component;
    attached.object_ = &object;
    if (object.destroyed_ || tearing_down_) {
        // Never registered, so every handle to it is unset; it lasts to the end of the frame, as
        // the destroyed object does, for the caller's reference. It hangs from the refused object,
        // which outlasts it, since its own may be freed first (added from its own destructor).
        services_.logger.error(std::string(attached.type_name()) + " cannot be added to " +
                               in_quotes(object.path()) + ": that object has been destroyed");
        attached.object_ = &refused_object();
        attached.destroyed_ = true;
        mark_frame_work();
        world_.bury(std::move(component));
        return;
    }
    attached.id_ = world_.register_component(attached);
    attached.is_collider_ = attached.as_collider() != nullptr;
    if (!attached.kind_->own.update) {
        attached.update_slot_ = Component::kNeverSlot;
    }
    if (!attached.kind_->own.gui) {
        attached.gui_slot_ = Component::kNeverSlot;
    }
    object.components_.push_back(std::move(component));
    if (lifecycle_held()) {
        held_components_.push_back(attached.id_);
        return;
    }
    if (object.active_in_hierarchy()) {
        awaken_component(attached);
    }
}

namespace {

/// Components made during an awakening are awakened inside it, this many awakenings deep and this
/// many in all; the rest wait for the next frame's start. Content whose awakening copies its own
/// object would otherwise nest without end, and content that makes many copies of itself would
/// fill memory within one awakening.
constexpr int kMostNestedAwakenings = 16;
constexpr std::size_t kMostAwakenedByAwakenings = 4096;

}  // namespace

void Engine::awaken_component(Component& component) {
    const auto go_live_if_shown = [&] {
        if (!component.destroyed_ && component.enabled_ && !component.live_ &&
            component.object_->active_in_hierarchy()) {
            go_live(component);
        }
    };
    if (component.destroyed_) {
        return;
    }
    if (component.created_) {
        go_live_if_shown();
        return;
    }
    if (awakenings_running_ == 0 && !running_held_awakenings_) {
        awakened_by_awakenings_ = 0;
        awakening_held_told_ = false;
    } else if (hold_awakening(component)) {
        return;
    }
    ++awakenings_running_;
    const struct AwakeningEnds {
        int& running;
        ~AwakeningEnds() { --running; }
    } awakening_ends{awakenings_running_};
    component.created_ = true;
    guarded(component, "on_create", [&] { component.on_create(); });
    go_live_if_shown();
}

bool Engine::hold_awakening(Component& component) {
    const bool too_deep = awakenings_running_ >= kMostNestedAwakenings;
    if (!too_deep && awakened_by_awakenings_ < kMostAwakenedByAwakenings) {
        ++awakened_by_awakenings_;
        return false;
    }
    held_awakenings_.push_back(component.id_);
    mark_frame_work();
    if (!awakening_held_told_) {
        awakening_held_told_ = true;
        services_.logger.error(
            std::string(component.type_name()) + " on " + in_quotes(component.object_->path()) +
            " waits for the next frame's awakening: " +
            (too_deep ? "components made by awakenings went " +
                            std::to_string(kMostNestedAwakenings) + " awakenings deep"
                      : "awakenings made more than " + std::to_string(kMostAwakenedByAwakenings) +
                            " components in one awakening"));
    }
    return true;
}

bool Engine::awakening_held(const Component& component) const {
    return !component.created_ && !component.destroyed_ &&
           std::find(held_awakenings_.begin(), held_awakenings_.end(), component.id_) !=
               held_awakenings_.end();
}

void Engine::go_live(Component& component) {
    if (component.dying_) {
        return;  // shown again from its own on_disable as it goes: it would be freed while listed
    }
    mark_frame_work();
    component.live_ = true;
    if (component.is_collider_) {
        colliders_.push_back(component.as_collider());
    }
    guarded(component, "on_enable", [&] { component.on_enable(); });
    if (!component.live_) {
        return;  // switched off again while being switched on
    }
    if (!component.started_) {
        pending_first_runs_.push_back(component.id_);
    } else {
        add_updatable(component);
        add_gui(component);
    }
}

void Engine::go_dormant(Component& component) {
    if (!component.live_) {
        return;
    }
    mark_frame_work();
    component.live_ = false;
    remove_updatable(component);
    remove_gui(component);
    if (component.is_collider_) {
        std::erase(colliders_, component.as_collider());
    }
    guarded(component, "on_disable", [&] { component.on_disable(); });
}

void Engine::set_component_enabled(Component& component, bool enabled) {
    if (component.destroyed_ || component.enabled_ == enabled) {
        return;
    }
    component.enabled_ = enabled;
    if (!enabled) {
        // Live or not, by its own state: while a walk hides its tree, the object's flags already
        // say hidden before the walk reaches it, and an object moved out of that tree meanwhile
        // is never reached.
        go_dormant(component);
        return;
    }
    // Not yet created: its object is inactive or still being built; creation looks at the flag.
    if (component.created_ && component.object_->active_in_hierarchy()) {
        go_live(component);
    }
}

void Engine::set_object_active(SceneObject& object, bool active) {
    if (object.destroyed_ || object.active_self_ == active) {
        return;
    }
    const bool was_in_hierarchy = object.active_in_hierarchy();
    object.active_self_ = active;
    ++hierarchy_changes_;
    const bool now_in_hierarchy = object.active_in_hierarchy();
    // While a walk shows or hides a tree, the flags run ahead of the components it has not
    // reached yet, so the subtree is brought in line whatever the flags said before.
    if ((was_in_hierarchy == now_in_hierarchy && hierarchy_walks_ == 0) || lifecycle_held()) {
        return;
    }
    if (now_in_hierarchy) {
        enter_hierarchy(object);
    } else {
        leave_hierarchy(object);
    }
}

/// Its children as they stood when it was reached, and whether it was active in the hierarchy
/// when last asked.
struct Engine::WalkPlace {
    SceneObject* object;
    std::vector<ObjectId> children;
    std::size_t next = 0;
    bool in_hierarchy = false;
    std::uint64_t asked_at = 0;
};

bool Engine::in_hierarchy_now(WalkPlace& place, const WalkPlace* above) const {
    // Asking walks up to the root, which in a deep tree walked whole is quadratic; the answer
    // from the place above holds as long as nothing was shown, hidden, moved or destroyed since.
    if (place.asked_at == hierarchy_changes_ && place.asked_at != 0) {
        return place.in_hierarchy;
    }
    const SceneObject& object = *place.object;
    if (above != nullptr && above->asked_at == hierarchy_changes_ && above->asked_at != 0 &&
        object.parent_ == above->object) {
        place.in_hierarchy = above->in_hierarchy && object.active_self_ && !object.destroyed_ &&
                             !object.template_root_;
    } else {
        place.in_hierarchy = object.active_in_hierarchy();
    }
    place.asked_at = hierarchy_changes_;
    return place.in_hierarchy;
}

void Engine::enter_hierarchy(SceneObject& root) {
    ++hierarchy_walks_;
    const struct WalkEnds {
        int& walks;
        ~WalkEnds() { --walks; }
    } walk_ends{hierarchy_walks_};
    // Without recursion, so a deep chain cannot overflow the stack. A component's on_enable may
    // hide its object again: the rest of that object and its subtree then stay as they are.
    const auto open = [this](SceneObject& object, const WalkPlace* above) {
        WalkPlace place{&object, {}};
        for (const ComponentId id : component_ids(object)) {
            if (!in_hierarchy_now(place, above)) {
                return place;
            }
            if (Component* component = resolve(id); component != nullptr) {
                awaken_component(*component);
            }
        }
        place.children = child_ids(object);
        return place;
    };
    std::vector<WalkPlace> stack;
    stack.push_back(open(root, nullptr));
    while (!stack.empty()) {
        WalkPlace& place = stack.back();
        if (place.next == place.children.size()) {
            stack.pop_back();
            continue;
        }
        SceneObject* child = resolve(place.children[place.next++]);
        if (child != nullptr && child->parent_ == place.object && child->active_self_ &&
            in_hierarchy_now(place, stack.size() > 1 ? &stack[stack.size() - 2] : nullptr)) {
            WalkPlace opened = open(*child, &place);
            stack.push_back(std::move(opened));
        }
    }
}

void Engine::leave_hierarchy(SceneObject& root) {
    ++hierarchy_walks_;
    const struct WalkEnds {
        int& walks;
        ~WalkEnds() { --walks; }
    } walk_ends{hierarchy_walks_};
    // Every child is visited, hidden ones too: one hidden from inside this walk (by an on_disable
    // above it) still has live components. A component's on_disable may show its object again:
    // the rest of that object and its subtree then stay live.
    const auto open = [this](SceneObject& object, const WalkPlace* above) {
        WalkPlace place{&object, {}};
        for (const ComponentId id : component_ids(object)) {
            if (in_hierarchy_now(place, above)) {
                return place;
            }
            if (Component* component = resolve(id); component != nullptr) {
                if (component->had_work_) {
                    scheduler_.stop_sequences(id);
                }
                go_dormant(*component);
            }
        }
        place.children = child_ids(object);
        return place;
    };
    std::vector<WalkPlace> stack;
    stack.push_back(open(root, nullptr));
    while (!stack.empty()) {
        WalkPlace& place = stack.back();
        if (place.next == place.children.size()) {
            stack.pop_back();
            continue;
        }
        SceneObject* child = resolve(place.children[place.next++]);
        if (child != nullptr && child->parent_ == place.object &&
            !in_hierarchy_now(place, stack.size() > 1 ? &stack[stack.size() - 2] : nullptr)) {
            WalkPlace opened = open(*child, &place);
            stack.push_back(std::move(opened));
        }
    }
}

void Engine::set_parent(SceneObject& object, SceneObject* parent, bool keep_world_placement) {
    if (object.destroyed_ || object.parent_ == parent ||
        refuse_placement("Moving", "placed", &object, object.name_, parent)) {
        return;
    }
    if (in_dying_subtree(object)) {
        // It goes with the subtree it is in; let out, it would be freed while still listed.
        services_.logger.error(in_quotes(object.path()) +
                               " cannot be moved: an object above it is being destroyed");
        return;
    }
    if (parent != nullptr && is_in_subtree(*parent, object)) {
        services_.logger.error(in_quotes(object.path()) + " cannot be placed under itself");
        return;
    }
    const Vec3 world_position = object.transform().position();
    const Quat world_rotation = object.transform().rotation();
    const bool was_in_hierarchy = object.active_in_hierarchy();

    mark_frame_work();
    world_.move_under(object, parent);
    ++hierarchy_changes_;

    if (keep_world_placement) {
        object.transform().set_position_and_rotation(world_position, world_rotation);
    }
    const bool now_in_hierarchy = object.active_in_hierarchy();
    // As in set_object_active: an object moved out of a tree being shown or hidden has not been
    // reached by that walk.
    if ((was_in_hierarchy != now_in_hierarchy || hierarchy_walks_ > 0) && !lifecycle_held()) {
        if (now_in_hierarchy) {
            enter_hierarchy(object);
        } else {
            leave_hierarchy(object);
        }
    }
}

void Engine::keep_across_loads(SceneObject& object) {
    if (in_dying_subtree(object)) {
        services_.logger.error(in_quotes(object.path()) +
                               " cannot be kept across loads: it has been destroyed");
        return;
    }
    object.root().kept_ = true;
}

void Engine::destroy(SceneObject& object) {
    if (object.destroyed_ || refuse_foreign(object, "Destroying")) {
        return;
    }
    SceneObject* parent = object.parent_;
    world_.prefetch_siblings_place(object, parent);
    ++destroying_;
    destroy_tree(object);
    --destroying_;
    mark_frame_work();
    world_.leave_siblings(object, parent);
}

void Engine::end_component(Component& component) {
    component.dying_ = true;
    end_work(component);
    go_dormant(component);
    if (component.destroyed_) {
        return;
    }
    const bool created = component.created_;
    release_component(component);
    if (created) {
        guarded(component, "on_destroy", [&] { component.on_destroy(); });
    }
}

void Engine::destroy_tree(SceneObject& root) {
    // Without recursion, so a deep chain cannot overflow the stack. Each object's components end
    // before its children are looked at, and each object is buried after its descendants, so the
    // end of the frame frees children first.
    struct Place {
        SceneObject* object;
        std::vector<ObjectId> children;
        std::size_t next = 0;
    };
    const auto open = [this](SceneObject& object) {
        object.destroyed_ = true;
        ++hierarchy_changes_;
        if (object.components_.size() == 1) {
            end_component(*object.components_.items().front());
        } else if (!object.components_.empty()) {
            // By id: one component's on_destroy may destroy another of the same object.
            for (const ComponentId id : component_ids(object)) {
                if (Component* component = resolve(id); component != nullptr) {
                    end_component(*component);
                }
            }
        }
        return Place{&object,
                     object.children_.empty() ? std::vector<ObjectId>{} : child_ids(object)};
    };
    mark_frame_work();
    Place first = open(root);
    if (first.children.empty()) [[likely]] {
        world_.bury(root);  // most objects go alone: no walk to keep
        return;
    }
    std::vector<Place> stack;
    stack.push_back(std::move(first));
    while (!stack.empty()) {
        Place& place = stack.back();
        if (place.next < place.children.size()) {
            SceneObject* child = resolve(place.children[place.next++]);
            if (child != nullptr && !child->destroyed_ && child->parent_ == place.object) {
                stack.push_back(open(*child));  // `place` may move; not used past here
            }
            continue;
        }
        world_.bury(*place.object);
        stack.pop_back();
    }
}

void Engine::end_work(Component& component) {
    if (component.had_work_) {
        scheduler_.stop_sequences(component.id_);
        scheduler_.cancel(component.id_);
    }
}

void Engine::release_component(Component& component) {
    component.destroyed_ = true;
    component.live_ = false;
    mark_frame_work();
    world_.release(component);
}

void Engine::destroy(Component& component) {
    if (component.destroyed_ || refuse_foreign(*component.object_, "Destroying a component")) {
        return;
    }
    component.dying_ = true;
    end_work(component);
    go_dormant(component);
    if (component.destroyed_) {
        return;  // its object went while it was being switched off
    }
    const bool created = component.created_;
    release_component(component);
    if (created) {
        guarded(component, "on_destroy", [&] { component.on_destroy(); });
    }
    if (auto owned = component.object_->components_.take(component)) {
        mark_frame_work();
        world_.bury(std::move(owned));
    }
}

void Engine::close_all_holes(ComponentList& list, ListSlot slot) {
    std::size_t kept = 0;
    for (Component* component : list.entries) {
        if (component != nullptr) {
            component->*slot = static_cast<std::uint32_t>(kept);
            list.entries[kept++] = component;
        }
    }
    list.entries.resize(kept);
    list.holes = 0;
    list.free_places.clear();
}

void Engine::stop_stepping(Component& component) {
    remove_updatable(component);
    component.update_slot_ = Component::kNeverSlot;
}

void Engine::stop_gui(Component& component) {
    remove_gui(component);
    component.gui_slot_ = Component::kNeverSlot;
}

Engine::ConstructionBatch::ConstructionBatch(Engine& engine) : engine_(engine) {
    ++engine_.construction_depth_;
}

Engine::ConstructionBatch::~ConstructionBatch() {
    engine_.close_batch();
}

void Engine::close_batch() {
    if (--construction_depth_ > 0) {
        return;
    }
    // Game code runs from here on and may build more; it gets batches of its own.
    const auto held = std::exchange(held_components_, {});
    for (const ComponentId id : held) {
        if (Component* component = resolve(id);
            component != nullptr && component->object_->active_in_hierarchy()) {
            awaken_component(*component);
        }
    }
}

SceneObject& Engine::copy_tree(
    const SceneObject& original, SceneObject* parent,
    std::vector<std::pair<const SceneObject*, SceneObject*>>& object_pairs,
    std::vector<std::pair<const Component*, Component*>>& component_pairs) {
    // The original's tree as it stands before any copy joins it (the copy may go inside it), in
    // depth-first order, without recursion.
    constexpr std::size_t kNoParent = SIZE_MAX;
    struct Entry {
        const SceneObject* original;
        std::size_t parent;
    };
    std::vector<Entry> tree;
    std::vector<Entry> pending{{&original, kNoParent}};
    while (!pending.empty()) {
        const Entry entry = pending.back();
        pending.pop_back();
        const std::size_t index = tree.size();
        tree.push_back(entry);
        const auto& children = entry.original->children_;
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            if (*it != nullptr && !(*it)->destroyed_) {
                pending.push_back({*it, index});
            }
        }
    }
    std::vector<SceneObject*> copies(tree.size());
    for (std::size_t i = 0; i < tree.size(); ++i) {
        const SceneObject& from = *tree[i].original;
        SceneObject& copy = create_object(
            from.name_, tree[i].parent == kNoParent ? parent : copies[tree[i].parent]);
        copies[i] = &copy;
        copy.tag_ = from.tag_;
        copy.active_self_ = from.active_self_;
        copy.transform_.set_local_position(from.transform_.local_position());
        copy.transform_.set_local_rotation(from.transform_.local_rotation());
        object_pairs.emplace_back(&from, &copy);
        for (const Component* component : from.components()) {
            if (component->kind_ == nullptr || component->kind_->make_blank == nullptr) {
                services_.logger.error(in_quotes(from.path()) + ": " +
                                       std::string(component->type_name()) + " cannot be copied");
                continue;
            }
            Component& blank = copy.attach(component->kind_->make_blank(), *component->kind_);
            blank.enabled_ = component->enabled_;
            component_pairs.emplace_back(component, &blank);
        }
    }
    return *copies.front();
}

SceneObject& Engine::instantiate(const SceneObject& original, Vec3 position, Quat rotation,
                                 SceneObject* parent) {
    SceneObject* copy = nullptr;
    {
        ConstructionBatch batch(*this);
        copy = &instantiate(original, parent);
        copy->transform().set_position_and_rotation(position, rotation);
    }
    return *copy;
}

SceneObject& Engine::instantiate(const SceneObject& original, SceneObject* parent) {
    if (original.destroyed_) {
        services_.logger.error(in_quotes(original.path()) +
                               " cannot be copied: that object has been destroyed");
        return inert_object(original.name_);
    }
    if (refuse_placement("Copying", "copied", &original, original.name_, parent)) {
        return inert_object(original.name_);
    }
    if (tearing_down_) {
        return create_object(original.name_);  // refused, with its error line
    }
    ConstructionBatch batch(*this);
    std::vector<std::pair<const SceneObject*, SceneObject*>> object_pairs;
    std::vector<std::pair<const Component*, Component*>> component_pairs;
    SceneObject& copy = copy_tree(original, parent, object_pairs, component_pairs);

    auto key = [](std::uint32_t index, std::uint32_t generation) {
        return (static_cast<std::uint64_t>(index) << 32U) | generation;
    };
    std::unordered_map<std::uint64_t, ObjectId> object_map;
    for (const auto& [from, to] : object_pairs) {
        object_map[key(from->id_.index, from->id_.generation)] = to->id_;
    }
    std::unordered_map<std::uint64_t, ComponentId> component_map;
    for (const auto& [from, to] : component_pairs) {
        component_map[key(from->id_.index, from->id_.generation)] = to->id_;
    }
    const auto map_object = [&](ObjectId id) {
        const auto it = object_map.find(key(id.index, id.generation));
        return it != object_map.end() ? it->second : id;
    };
    const auto map_component = [&](ComponentId id) {
        const auto it = component_map.find(key(id.index, id.generation));
        return it != component_map.end() ? it->second : id;
    };
    for (const auto& [from, to] : component_pairs) {
        // Reading fields through describe() needs a mutable component; nothing is changed on
        // `from`.
        copy_fields(const_cast<Component&>(*from), *to, map_object, map_component);
    }
    return copy;
}

// ---- Faults

void Engine::report_fault(Component& component, std::string_view moment, std::exception_ptr error) {
    std::string what = "unknown failure";
    try {
        std::rethrow_exception(std::move(error));
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    const std::string where = component.object_ != nullptr ? component.object_->path() : "?";
    services_.logger.error(std::string(component.type_name()) + " on " + in_quotes(where) +
                           " failed in " + std::string(moment) + ": " + what);
}

}  // namespace sortie::engine
