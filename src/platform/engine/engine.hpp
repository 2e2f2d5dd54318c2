#pragma once

#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/audio.hpp"
#include "platform/engine/clock.hpp"
#include "platform/engine/component.hpp"
#include "platform/engine/device.hpp"
#include "platform/engine/gui.hpp"
#include "platform/engine/log.hpp"
#include "platform/engine/main_thread_queue.hpp"
#include "platform/engine/platform_services.hpp"
#include "platform/engine/random.hpp"
#include "platform/engine/scene_object.hpp"
#include "platform/engine/scenes/scene_loading.hpp"
#include "platform/engine/schedule/scheduler.hpp"
#include "platform/engine/sequence.hpp"
#include "platform/engine/world/object_world.hpp"
#include "platform/storage/preference_store.hpp"

namespace sortie::engine {

class Collider;

/// Settings of a new engine. A value out of range is refused with an error line and the default
/// used instead.
struct EngineConfig {
    std::uint64_t random_seed = 1;
    /// Frames a background load takes (at least 1); the old scene runs meanwhile.
    int background_load_frames = 3;
    /// Real seconds one headless frame lasts: from kShortestFrame to kLongestFrame.
    double fixed_step = 1.0 / 60.0;
};

/// A frame shorter than this cannot be told from none by the clocks' tolerance.
inline constexpr double kShortestFrame = 1e-6;
/// A longer frame is cut to this, with an error line, so game time stays finite for good.
inline constexpr double kLongestFrame = 3600.0;
/// The highest time scale accepted; above it a frame could run game time out of range.
inline constexpr float kHighestTimeScale = 1000.0f;

/// The running world: scene objects and components, the frame loop, time, scheduled work, scene
/// loading and the platform facts. One engine runs per process; reset() gives a fresh one with
/// fresh class-wide values.
class Engine final : private FaultSink, private SceneStage {
  public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    /// The engine the class-wide helpers (Time, SceneLoader, Log, Screen, ...) talk to: the one
    /// running a frame, a component's moment or its teardown right now, otherwise the process's
    /// engine that reset() made (created on first use). Engine internals never ask for it. Once
    /// the process's engine is gone at exit, nothing may build another (that ends the process with
    /// a message). Inline: game code asks for it on every frame step.
    static Engine& current() {
        if (current_ == nullptr) [[unlikely]] {
            return create_current();
        }
        return *current_;
    }
    /// The running engine's clock, or one standing still at zero while no engine runs, so reading
    /// the time never has to build or test for an engine: components read it on every step.
    static const Clock& current_clock() { return *current_clock_; }
    /// Replaces the running engine with a fresh one and resets every class-wide value registered
    /// below. Refused with an error line from inside a frame, a moment or a teardown of the old
    /// engine, which is still running then.
    static Engine& reset(EngineConfig config = {});
    /// The engine whose world issued ids carrying `world`, or nullptr once it is gone: handles
    /// resolve there, never in whichever engine happens to be current.
    [[nodiscard]] static Engine* issuer_of(std::uint32_t world) {
        if (current_ != nullptr && current_->world_.serial() == world) [[likely]] {
            return current_;
        }
        return find_issuer(world);
    }
    /// The same as the free register_class_wide_reset (class_wide_reset.hpp), for game code that
    /// has the engine at hand.
    static bool register_class_wide_reset(std::function<void()> reset);

    // Objects.
    /// The name is copied into the object.
    SceneObject& create_object(std::string_view name, SceneObject* parent = nullptr);
    /// A template root: never runs, never found by searches; instantiate() makes live copies of it.
    SceneObject& create_template(std::string_view name);
    /// Copies an object and everything below it. References inside the copied tree point at the
    /// copies.
    SceneObject& instantiate(const SceneObject& original, Vec3 position, Quat rotation,
                             SceneObject* parent = nullptr);
    /// Copy that keeps the original's local placement under `parent`.
    SceneObject& instantiate(const SceneObject& original, SceneObject* parent);
    /// Destroyed objects test as not set at once; their memory goes at the end of the frame.
    void destroy(SceneObject& object);
    void destroy(Component& component);

    /// nullptr for a null or stale id.
    [[nodiscard]] SceneObject* resolve(ObjectId id) const { return world_.resolve(id); }
    [[nodiscard]] Component* resolve(ComponentId id) const { return world_.resolve(id); }
    [[nodiscard]] bool is_live(ObjectId id) const { return resolve(id) != nullptr; }
    [[nodiscard]] bool is_live(ComponentId id) const { return resolve(id) != nullptr; }

    // Searches: active objects only, templates never, in scene order.
    [[nodiscard]] SceneObject* find(std::string_view name_or_path) const {
        return world_.find(name_or_path);
    }
    [[nodiscard]] SceneObject* find_with_tag(std::string_view tag) const {
        return world_.find_with_tag(tag);
    }
    [[nodiscard]] std::vector<SceneObject*> find_all_with_tag(std::string_view tag) const {
        return world_.find_all_with_tag(tag);
    }
    template <class T>
    [[nodiscard]] T* find_object_of_type(bool include_inactive = false) const {
        T* found = nullptr;
        for_each_object(include_inactive, [&](SceneObject& object) {
            if (found == nullptr) {
                found = object.get_component<T>();
            }
            return found == nullptr;
        });
        return found;
    }
    template <class T>
    [[nodiscard]] std::vector<T*> find_objects_of_type(bool include_inactive = false) const {
        std::vector<T*> found;
        for_each_object(include_inactive, [&](SceneObject& object) {
            for (T* component : object.get_components<T>()) {
                found.push_back(component);
            }
            return true;
        });
        return found;
    }
    /// Visits objects depth-first in scene order until `visit` returns false. Templates are
    /// skipped.
    void for_each_object(bool include_inactive,
                         const std::function<bool(SceneObject&)>& visit) const {
        world_.for_each_object(include_inactive, visit);
    }
    /// Live roots in scene order, as a view a loop may make, move or destroy objects under.
    [[nodiscard]] SiblingView roots() const { return world_.roots(); }
    [[nodiscard]] std::size_t object_count() const { return world_.object_count(); }
    /// Who lives in the world, apart from how it runs.
    [[nodiscard]] const ObjectWorld& world() const { return world_; }

    /// While a batch is open, new objects and components wait; closing the outermost batch runs
    /// their creation and enabling in the order they were made. Scene building and copying use
    /// this.
    class ConstructionBatch {
      public:
        explicit ConstructionBatch(Engine& engine);
        ~ConstructionBatch();
        ConstructionBatch(const ConstructionBatch&) = delete;
        ConstructionBatch& operator=(const ConstructionBatch&) = delete;

      private:
        Engine& engine_;
    };

    // The frame. Each is refused with an error line from inside a frame (a component's step, a
    // call, a sequence), which would step everything twice, from inside any component's moment
    // (whose caller holds on to what a frame may free) and during teardown.
    void step() { step(config_.fixed_step); }
    /// A frame lasting `real_seconds`; a negative length counts as 0, a non-finite one is an error
    /// line and counts as 0, and one above kLongestFrame is an error line and lasts that long.
    /// Inline up to the frame that only waits, which then costs its caller a few compares.
    void step(double real_seconds) {
        if (busy()) [[unlikely]] {
            refuse_nested_frame();
            return;
        }
        advance_clocks(real_seconds);
        // A frame that only waits for due times skips every phase on one summary and the soonest
        // due times; work added since the last frame's end marked the summary, so nothing is
        // missed. It runs no game code, so the engine need not be made current for it.
        if (!frame_work_ && scheduler_.quiet_at(clock_.scaled_now, clock_.real_now) &&
            !services_.main_thread->has_work()) [[likely]] {
            assert(!has_frame_work() && scheduler_.waits_on_due_times_only());
            return;
        }
        run_frame();
    }
    void run_frames(int count);
    /// Runs whole frames until at least `real_seconds` of real time have passed. A non-finite
    /// length is an error line and runs nothing; so is a frame too short to move the real clock
    /// on from where it stands, which would never get there.
    void run_for(double real_seconds);
    /// True while a frame runs.
    [[nodiscard]] bool in_frame() const { return in_frame_; }
    /// True while `component` waits for the next frame's start to be awakened (created and
    /// enabled): awakenings that made more components nested or chained past their bound.
    [[nodiscard]] bool awakening_held(const Component& component) const;
    /// True where a frame or a reset would pull the world from under running code.
    [[nodiscard]] bool busy() const { return in_frame_ || moments_running_ > 0 || tearing_down_; }

    /// Read only: the clocks move with the frame, and the time scale through set_time_scale.
    [[nodiscard]] const Clock& clock() const { return clock_; }
    /// From 0 to kHighestTimeScale; anything else is refused with an error line.
    void set_time_scale(float scale);

    // Scenes: what the game may ask; the catalog is the host's to fill (EngineHost).
    /// Replaces the current scene at the end of this frame; the caller's own step finishes first.
    /// The newest load request wins: an older pending one, immediate or background, is dropped
    /// (its operation reports failed). A scene that fails to build leaves nothing of itself and
    /// no active scene, with an error line.
    void load_scene(std::string_view name);
    /// Starts a background load; the old scene keeps running until it completes.
    LoadOperation load_scene_in_background(std::string_view name);
    [[nodiscard]] const std::string& active_scene_name() const {
        return scene_loading_.active_scene();
    }

    // Platform facts and services. Game code reads the facts and changes what a game may through
    // setters that refuse a bad value with an error line; what only the program around the game
    // sets (screen size, data path, the store, the log's sinks, the seed, input) goes through
    // EngineHost. The main-thread queue is shared, never replaced.
    /// Writes lines and reads the newest kept; the sinks and the file are the host's.
    [[nodiscard]] LogView logger() { return LogView{services_.logger}; }
    /// Draws numbers; seeding is the host's.
    [[nodiscard]] RandomDraws random() { return RandomDraws{services_.random}; }
    /// Other threads post work here; draining and closing it are the frame's and teardown's.
    [[nodiscard]] std::shared_ptr<MainThreadInbox> main_thread() const {
        return services_.main_thread;
    }
    [[nodiscard]] const AudioSystem& audio() const { return services_.audio; }
    void set_audio_paused(bool paused) { services_.audio.set_paused(paused); }
    /// From 0 to 1.
    void set_audio_volume(float volume);
    /// Adds a sound an AudioSource started to the record of plays; only a source holds the key.
    void record_sound(SoundPlayKey /*from_a_source*/, SoundPlay play) {
        services_.audio.record(std::move(play));
    }
    /// What the last GUI pass drew.
    [[nodiscard]] const Gui& gui() const { return services_.gui; }
    [[nodiscard]] const ScreenFacts& screen() const { return services_.screen; }
    /// Seconds, ScreenFacts::kNeverSleep or ScreenFacts::kSystemSetting.
    void set_sleep_timeout(int timeout);
    [[nodiscard]] const ApplicationFacts& application() const { return services_.application; }
    /// Frames a second, or -1 for the platform's own rate.
    void set_target_frame_rate(int rate);
    /// Asks the program around the game to end; it does so after the frame.
    void request_quit() { services_.application.quit_requested = true; }
    /// The preference store; an in-memory one until the host opens the real file.
    [[nodiscard]] Preferences& preferences() { return services_.preferences; }
    [[nodiscard]] const Preferences& preferences() const { return services_.preferences; }

    /// The fault boundary: runs one step of a component; an exception becomes an error line naming
    /// the component and its object, and the caller goes on.
    template <class F>
    void guarded(Component& component, std::string_view moment, F&& step) {
        const Running running(*this);
        ++moments_running_;
        try {
            step();
        } catch (...) {
            report_fault(component, moment, std::current_exception());
        }
        --moments_running_;
    }
    void report_fault(Component& component, std::string_view moment,
                      std::exception_ptr error) override;
    /// The same inside a frame's own walks, where the frame already refuses a nested one, so
    /// the moments need no counting.
    template <class F>
    void guarded_in_frame(Component& component, std::string_view moment, F&& step) {
        try {
            step();
        } catch (...) {
            report_fault(component, moment, std::current_exception());
        }
    }

  private:
    friend class EngineHost;   // the program's side, in a library game code does not link
    friend class Component;    // reaches its own calls, sequences and list places here
    friend class SceneObject;  // attaches components, shows, hides and moves itself through here

    /// Delayed and repeating calls and sequences; components reach it through their own calls.
    [[nodiscard]] Scheduler& scheduler() { return scheduler_; }

    /// Makes the engine current while it runs game code (a frame, a moment, its teardown), and
    /// hands back to the one before, if that one still lives.
    class Running {
      public:
        explicit Running(Engine& engine) : previous_(current_), rebound_(current_ != &engine) {
            if (rebound_) [[unlikely]] {
                make_current(&engine);
            }
        }
        ~Running() {
            if (rebound_) [[unlikely]] {
                make_current(alive(previous_) ? previous_ : nullptr);
            }
        }
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;

      private:
        Engine* previous_;
        bool rebound_;
    };
    static bool alive(const Engine* engine);
    static Engine& create_current();
    static Engine* find_issuer(std::uint32_t world);
    static void make_current(Engine* engine) {
        current_ = engine;
        current_clock_ = engine != nullptr ? &engine->clock_ : &kStillClock;
    }
    static constexpr Clock kStillClock{};
    inline static Engine* current_ = nullptr;
    inline static const Clock* current_clock_ = &kStillClock;

    // Objects and components.
    void attach_component(SceneObject& object, std::unique_ptr<Component> component);
    void set_object_active(SceneObject& object, bool active);
    void set_component_enabled(Component& component, bool enabled);
    void set_parent(SceneObject& object, SceneObject* parent, bool keep_world_placement);
    void keep_across_loads(SceneObject& object);
    void awaken(SceneObject& object);
    void awaken_component(Component& component);
    /// Whether an awakening starting now would nest or chain past its bound; if so, `component`
    /// waits for the next frame's start, with an error line for the first to wait.
    bool hold_awakening(Component& component);
    void go_live(Component& component);
    void go_dormant(Component& component);
    void enter_hierarchy(SceneObject& object);
    /// One object of a tree walked without recursion.
    struct WalkPlace;
    /// Whether the walked object is active in the hierarchy now, cheaply (see the walks).
    bool in_hierarchy_now(WalkPlace& place, const WalkPlace* above) const;
    void leave_hierarchy(SceneObject& object);
    void destroy_tree(SceneObject& object);
    void end_component(Component& component);
    /// True when the object or one above it is being destroyed right now: such an object goes
    /// with its subtree, so it may not be moved out of it, nor anything moved or made into it.
    [[nodiscard]] bool in_dying_subtree(const SceneObject& object) const;
    /// Logs and returns true when `object` belongs to another engine.
    bool refuse_foreign(const SceneObject& object, std::string_view what);
    /// Logs and returns true when `action` ("Moving", "Copying", "Creating") may not put `subject`
    /// (null for one not made yet, called `name`) under `parent`: either belongs to another
    /// engine, or `parent` lies in a subtree being destroyed.
    bool refuse_placement(std::string_view action, std::string_view verb,
                          const SceneObject* subject, std::string_view name,
                          const SceneObject* parent);
    /// Stops the component's sequences and cancels its calls, as it goes.
    void end_work(Component& component);
    void release_component(Component& component);
    /// Components in the order they are walked. Leaving is O(1): the entry becomes a hole, closed
    /// once holes pile up (the step list's by the next frame's walk, the GUI list's at the end of
    /// the frame), so a list can be walked by index while components come and go.
    ///
    /// The GUI list keeps the order components joined in, since later ones draw on top. The step
    /// list reuses places: a joining component takes the hole the last one to leave made, and goes
    /// last only when there is none (or while the list is walked, so it steps from the next
    /// frame). The pool hands a new component the memory the last one to go was freed from, so a
    /// world that spawns as it despawns keeps its walk in the order its components lie in memory
    /// instead of scattering it a little more every frame: at 100,000 spinners with 1 % replaced
    /// each frame, a frame and its churn took a third less time.
    struct ComponentList {
        explicit ComponentList(bool reuses = false) : reuses_places(reuses) {}
        std::vector<Component*> entries;
        std::size_t holes = 0;
        /// While a walk closes the holes, the entries below this are closed up; a component
        /// leaving above it leaves no hole, since the walk squeezes it out.
        std::size_t closed_below = SIZE_MAX;
        bool reuses_places = false;
        bool walking = false;
        /// Holes a joining component may take, the newest last.
        std::vector<std::uint32_t> free_places;
        [[nodiscard]] bool holes_piled_up() const {
            return holes != 0 && holes * 4 >= entries.size();
        }
        void clear() {
            entries = {};
            free_places = {};
            holes = 0;
        }
    };
    using ListSlot = std::uint32_t Component::*;
    static void join(ComponentList& list, Component& component, ListSlot slot);
    static void leave(ComponentList& list, Component& component, ListSlot slot);
    /// Holes cost a frame a skipped entry each; closing them touches every component after the
    /// first, so it waits until they pile up.
    static void close_holes(ComponentList& list, ListSlot slot) {
        if (list.holes_piled_up()) {
            close_all_holes(list, slot);
        }
    }
    static void close_all_holes(ComponentList& list, ListSlot slot);
    void stop_stepping(Component& component);
    void stop_gui(Component& component);
    void add_updatable(Component& component);
    void remove_updatable(Component& component);
    void add_gui(Component& component);
    void remove_gui(Component& component);
    SceneObject& copy_tree(const SceneObject& original, SceneObject* parent,
                           std::vector<std::pair<const SceneObject*, SceneObject*>>& object_pairs,
                           std::vector<std::pair<const Component*, Component*>>& component_pairs);
    [[nodiscard]] bool lifecycle_held() const { return construction_depth_ > 0; }
    void close_batch();

    void tear_down();
    /// An object that is already destroyed, handed back where a refused request must still return
    /// one.
    SceneObject& inert_object(std::string_view name);
    /// The one object of `refused_object_`, made when first needed.
    SceneObject& refused_object();
    /// Destroys every root with its lifecycle, as a scene change does.
    void destroy_all_roots();

    /// Something was added that a frame's phases must see: the next frame runs them all.
    void mark_frame_work() { frame_work_ = true; }
    /// Whether any phase but the due-time ones has work; what the end of each frame keeps in
    /// `frame_work_`.
    [[nodiscard]] bool has_frame_work() const;

    [[gnu::cold]] void refuse_nested_frame();
    /// The frame's phases, once the clocks have advanced and something may be due.
    void run_frame();
    // Frame phases, in the order step() runs them.
    void advance_clocks(double real_seconds) {
        if (!(real_seconds <= kLongestFrame)) [[unlikely]] {
            refuse_frame_length(real_seconds);
            real_seconds = std::isfinite(real_seconds) ? kLongestFrame : 0.0;
        }
        const double real = real_seconds > 0.0 ? real_seconds : 0.0;
        ++clock_.frame;
        clock_.real_delta = static_cast<float>(real);
        clock_.scaled_delta = static_cast<float>(real * clock_.scale);
        clock_.real_now += real;
        clock_.scaled_now += real * clock_.scale;
    }
    [[gnu::cold]] void refuse_frame_length(double real_seconds);
    void run_held_awakenings();
    void run_main_thread_queue();
    void run_first_runs();
    [[gnu::cold]] void defer_first_runs(std::size_t from, const std::string& why);
    void run_frame_steps();
    void run_contacts();
    void find_contacts();
    void run_gui_pass();
    void draw_gui();
    void reclaim();

    EngineConfig config_;
    PlatformServices services_;
    bool tearing_down_ = false;
    bool in_frame_ = false;
    /// False only while no phase but the due-time ones has work, so a frame that only waits
    /// costs one test and the scheduler's compares. Every place that adds such work marks it.
    bool frame_work_ = true;
    /// Component moments on the stack, nested.
    int moments_running_ = 0;
    /// Subtrees being destroyed right now, nested.
    int destroying_ = 0;
    /// Walks showing or hiding a tree right now, nested.
    int hierarchy_walks_ = 0;
    /// Counts every show, hide, move and destroy, so a walk knows when what it asked may be stale.
    std::uint64_t hierarchy_changes_ = 1;
    /// What creating an object during teardown hands back, and what refused components hang
    /// from: destroyed, in no world.
    std::unique_ptr<SceneObject> refused_object_;
    Clock clock_;
    ObjectWorld world_;

    int construction_depth_ = 0;
    std::vector<ComponentId> held_components_;
    /// Awakenings on the stack, nested.
    int awakenings_running_ = 0;
    /// Components awakened inside other awakenings since the outermost began (or since the
    /// frame's held awakenings began), and whether one had to wait.
    std::size_t awakened_by_awakenings_ = 0;
    bool awakening_held_told_ = false;
    /// True while the frame's start awakens what waited, which counts as one awakening.
    bool running_held_awakenings_ = false;
    /// Components whose awakening waits for the next frame's start.
    std::vector<ComponentId> held_awakenings_;

    std::vector<ComponentId> pending_first_runs_;
    ComponentList updatables_{true};
    ComponentList gui_components_;
    std::vector<Collider*> colliders_;
    std::vector<std::pair<ComponentId, ComponentId>> touching_;

    Scheduler scheduler_{clock_, services_.logger, world_, *this};

    // What scene loading asks of this engine.
    void unload(SceneObject& root) override { destroy(root); }
    void hold_lifecycles() override { ++construction_depth_; }
    void release_lifecycles() override { close_batch(); }
    bool build(const SceneCatalog& catalog, std::string_view scene) override {
        return catalog.build(*this, scene);
    }
    SceneLoading scene_loading_{services_.logger, world_, *this};
};

// Inline: every component joins and leaves these lists as it comes and goes, from several files.
inline void Engine::join(ComponentList& list, Component& component, ListSlot slot) {
    if (component.*slot != Component::kNoSlot) {
        return;  // in the list already, or never to join it
    }
    if (!list.free_places.empty() && !list.walking) {
        const std::uint32_t place = list.free_places.back();
        list.free_places.pop_back();
        component.*slot = place;
        list.entries[place] = &component;
        --list.holes;
        return;
    }
    component.*slot = static_cast<std::uint32_t>(list.entries.size());
    list.entries.push_back(&component);
}

inline void Engine::leave(ComponentList& list, Component& component, ListSlot slot) {
    if (component.*slot >= Component::kNeverSlot) {
        return;
    }
    const std::uint32_t place = component.*slot;
    list.entries[place] = nullptr;
    component.*slot = Component::kNoSlot;
    if (place < list.closed_below) {
        ++list.holes;
        if (list.reuses_places) {
            list.free_places.push_back(place);
        }
    }
}

inline void Engine::add_updatable(Component& component) {
    mark_frame_work();
    join(updatables_, component, &Component::update_slot_);
}

inline void Engine::remove_updatable(Component& component) {
    mark_frame_work();
    leave(updatables_, component, &Component::update_slot_);
}

inline void Engine::add_gui(Component& component) {
    mark_frame_work();
    join(gui_components_, component, &Component::gui_slot_);
}

inline void Engine::remove_gui(Component& component) {
    mark_frame_work();
    leave(gui_components_, component, &Component::gui_slot_);
}

}  // namespace sortie::engine
