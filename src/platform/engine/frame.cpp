#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/engine/engine.hpp"
#include "platform/engine/physics.hpp"
#include "platform/engine/text.hpp"

namespace sortie::engine {

// Inline: only the frame reclaims, and a frame with nothing to free pays its tests only.
inline void Engine::reclaim() {
    // The step list's holes are closed by the next frame's walk.
    close_holes(gui_components_, &Component::gui_slot_);
    scheduler_.drop_ended_sequences();
    scheduler_.drop_refused_calls();
    world_.reclaim();
}

void Engine::refuse_nested_frame() {
    services_.logger.error(
        "A frame was asked for from inside a frame, a component's moment or a teardown; refused");
}

// The frame, in this order and no other:
//   1. clocks advance (real by the frame's length, game time by that times the time scale)
//   2. awakenings held back since the last frame (made by awakenings nested past their bound)
//   3. the main-thread queue (work posted by other threads: the ad SDK's events)
//   4. first runs of components enabled since the last frame
//   5. frame steps
//   6. contacts that began this frame
//   7. delayed and repeating calls that are due
//   8. sequences whose wait is over
//   9. the immediate-mode GUI pass
//  10. the pending scene load: an immediate one asked for this frame, or a background one now
//   complete
//  11. reclamation of what was destroyed
// The first is step()'s, which also returns there when nothing else has work.
void Engine::run_frame() {
    assert(!busy());
    const Running running(*this);
    in_frame_ = true;
    struct FrameEnds {
        bool& in_frame;
        ~FrameEnds() { in_frame = false; }
    } frame_ends{in_frame_};
    // Each phase is skipped on a test of its own state.
    if (!held_awakenings_.empty()) [[unlikely]] {
        run_held_awakenings();
    }
    if (services_.main_thread->has_work()) [[unlikely]] {
        run_main_thread_queue();
    }
    if (!pending_first_runs_.empty()) {
        run_first_runs();
    }
    if (!updatables_.entries.empty()) {
        run_frame_steps();
    }
    if (colliders_.size() >= 2 || !touching_.empty()) {
        run_contacts();
    }
    scheduler_.run_due_calls();
    scheduler_.run_sequences();
    run_gui_pass();
    scene_loading_.run_pending();
    reclaim();
    frame_work_ = has_frame_work();
    scheduler_.settle();
}

bool Engine::has_frame_work() const {
    return !held_awakenings_.empty() || !pending_first_runs_.empty() ||
           !updatables_.entries.empty() || colliders_.size() >= 2 || !touching_.empty() ||
           !gui_components_.entries.empty() || !services_.gui.idle() ||
           gui_components_.holes_piled_up() || scene_loading_.has_pending() ||
           world_.has_reclaim_work();
}

void Engine::run_frames(int count) {
    if (busy()) {
        step();  // refused, with its error line
        return;
    }
    for (int i = 0; i < count; ++i) {
        step();
    }
}

void Engine::run_for(double real_seconds) {
    if (!std::isfinite(real_seconds)) {
        services_.logger.error("Running for " + std::to_string(real_seconds) +
                               " seconds refused: it must be a finite number");
        return;
    }
    if (busy()) {
        step();  // refused, with its error line
        return;
    }
    const double until = clock_.real_now + real_seconds - kClockTolerance;
    while (clock_.real_now < until) {
        const double before = clock_.real_now;
        step();
        if (clock_.real_now <= before) {
            // The step is below the clock's resolution where it stands: it would never get there.
            services_.logger.error(
                "Running for " + std::to_string(real_seconds) + " seconds stopped: a frame of " +
                std::to_string(config_.fixed_step) +
                " seconds no longer moves the real clock on from " + std::to_string(before));
            return;
        }
    }
}

void Engine::refuse_frame_length(double real_seconds) {
    if (!std::isfinite(real_seconds)) {
        services_.logger.error(
            "Frame length " + std::to_string(real_seconds) +
            " refused: it must be a finite number of seconds; the frame counts as 0");
        return;
    }
    services_.logger.error("Frame length " + std::to_string(real_seconds) +
                           " refused: it may last at most " + std::to_string(kLongestFrame) +
                           " seconds; the frame lasts that long");
}

void Engine::run_held_awakenings() {
    // One awakening's worth: what waited, and what its awakenings make, share one bound, so
    // self-copying content grows by about that much a frame. Those awakened meanwhile (their object
    // shown again) are not awakened twice; those hidden meanwhile wait to be shown.
    if (lifecycle_held()) {
        return;  // a construction batch is open around this frame: they wait for one without
    }
    const std::vector<ComponentId> held = std::exchange(held_awakenings_, {});
    running_held_awakenings_ = true;
    awakened_by_awakenings_ = 0;
    awakening_held_told_ = false;
    for (const ComponentId id : held) {
        if (Component* component = resolve(id); component != nullptr && !component->created_ &&
                                                component->object_->active_in_hierarchy()) {
            awaken_component(*component);
        }
    }
    running_held_awakenings_ = false;
}

void Engine::run_main_thread_queue() {
    if (!services_.main_thread->has_work()) {
        return;
    }
    for (auto& work : services_.main_thread->take_all()) {
        try {
            work();
        } catch (const std::exception& e) {
            services_.logger.error(std::string("Work handed to the main thread failed: ") +
                                   e.what());
        } catch (...) {
            services_.logger.error("Work handed to the main thread failed");
        }
    }
}

namespace {

/// Components enabled during the first-run phase get their first run in it too, this many
/// generations deep and this many in all; content whose first run makes more of itself would
/// otherwise never end a frame, and content that makes many copies of itself would fill memory
/// within one.
constexpr int kMostFirstRunGenerations = 16;
constexpr std::size_t kMostFirstRunsMadeByFirstRuns = 4096;

}  // namespace

void Engine::run_first_runs() {
    if (pending_first_runs_.empty()) {
        return;
    }
    int generation = 0;
    const std::size_t pending_before = pending_first_runs_.size();
    std::size_t generation_end = pending_before;
    for (std::size_t i = 0; i < pending_first_runs_.size(); ++i) {
        if (i == generation_end) {
            generation_end = pending_first_runs_.size();
            if (++generation == kMostFirstRunGenerations) {
                defer_first_runs(i, "components made by first runs went " +
                                        std::to_string(kMostFirstRunGenerations) +
                                        " generations deep");
                return;
            }
        }
        if (pending_first_runs_.size() - pending_before > kMostFirstRunsMadeByFirstRuns) {
            defer_first_runs(i, "first runs made more than " +
                                    std::to_string(kMostFirstRunsMadeByFirstRuns) +
                                    " components in one frame");
            return;
        }
        Component* component = resolve(pending_first_runs_[i]);
        if (component == nullptr || component->started_ || !component->live_) {
            continue;
        }
        component->started_ = true;
        guarded(*component, "on_start", [component] { component->on_start(); });
        if (component->live_) {
            add_updatable(*component);
            add_gui(*component);
        }
    }
    pending_first_runs_.clear();
}

void Engine::defer_first_runs(std::size_t from, const std::string& why) {
    const Component* first = nullptr;
    for (std::size_t i = from; i < pending_first_runs_.size() && first == nullptr; ++i) {
        first = resolve(pending_first_runs_[i]);
    }
    if (first != nullptr) {
        services_.logger.error(std::string(first->type_name()) + " on " +
                               in_quotes(first->object().path()) +
                               " waits for the next frame's first runs: " + why);
    }
    pending_first_runs_.erase(pending_first_runs_.begin(),
                              pending_first_runs_.begin() + static_cast<std::ptrdiff_t>(from));
}

namespace {

// A churned world's components lie wherever the pool had room, so the walks ask for the memory of
// the one a few places on while stepping this one, instead of waiting on each in turn. Below
// kLookAheadFrom entries a list's components stay in the processor's caches from frame to frame,
// and asking ahead only costs. Memory takes long enough to answer, most of all on a busy machine,
// that it takes some 32 requests in flight to keep the walk fed: at 100,000 churned spinners 32
// stepped about 12 % faster than 16 and 25 % faster than 8. A list far bigger than the caches
// waits on main memory for nearly every component, and there more in flight keeps the walk fed:
// at 100,000 churned spinners 128 ahead took the frame's steps about 30 % less time than 32 (64
// about 10 %, 256 no more than 128); at 10,000, which the caches still hold, going farther gained
// nothing.
constexpr std::size_t kLookAhead = 32;
constexpr std::size_t kLookAheadFrom = 4096;
constexpr std::size_t kFarLookAhead = 128;
constexpr std::size_t kFarLookAheadFrom = 32768;

constexpr std::size_t look_ahead(std::size_t count) {
    if (count >= kFarLookAheadFrom) {
        return kFarLookAhead;
    }
    return count >= kLookAheadFrom ? kLookAhead : 0;
}

// Components joining during a walk are appended and step from the next frame; leaving ones leave
// holes, which those joining after the walk may take. The list never shrinks while it is walked, so
// `count` entries stay in range throughout.

template <class Step>
[[gnu::noinline]] void walk(const std::vector<Component*>& entries, std::size_t count, Step step) {
    std::size_t i = 0;
    const std::size_t ahead = look_ahead(count);
    for (; ahead != 0 && i + ahead < count; ++i) {
        __builtin_prefetch(entries[i + ahead]);
        if (Component* component = entries[i]; component != nullptr) {
            step(*component);
        }
    }
    for (; i < count; ++i) {
        if (Component* component = entries[i]; component != nullptr) {
            step(*component);
        }
    }
}

/// The same walk, closing the list's holes on the way: each component moves down to the next free
/// place before it steps. The walk reaches every component anyway, so writing its new place costs
/// no extra trip to memory, where closing the holes at the end of the frame would. Those joining
/// during the walk move down behind the rest at its end.
template <class Step>
[[gnu::noinline]] void walk_closing_holes(std::vector<Component*>& entries, std::size_t& holes,
                                          std::size_t& closed_below,
                                          std::uint32_t Component::*place, Step step) {
    const std::size_t count = entries.size();
    std::size_t kept = 0;
    holes = 0;  // from here on, only leaving ones below `closed_below` leave holes
    const auto keep = [&](Component& component) {
        entries[kept] = &component;
        component.*place = static_cast<std::uint32_t>(kept);
        closed_below = ++kept;
    };
    const std::size_t ahead = look_ahead(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (ahead != 0 && i + ahead < count) {
            __builtin_prefetch(entries[i + ahead]);
        }
        if (Component* component = entries[i]; component != nullptr) {
            keep(*component);
            step(*component);
        }
    }
    for (std::size_t i = count; i < entries.size(); ++i) {
        if (Component* component = entries[i]; component != nullptr) {
            keep(*component);
        }
    }
    entries.resize(kept);
    closed_below = SIZE_MAX;
}

}  // namespace

void Engine::run_frame_steps() {
    const auto step = [this](Component& component) {
        guarded_in_frame(component, "on_update", [&component] { component.on_update(); });
    };
    updatables_.walking = true;
    if (updatables_.holes_piled_up()) {
        updatables_.free_places.clear();  // the walk closes them all
        walk_closing_holes(updatables_.entries, updatables_.holes, updatables_.closed_below,
                           &Component::update_slot_, step);
    } else {
        walk(updatables_.entries, updatables_.entries.size(), step);
    }
    updatables_.walking = false;
}

void Engine::run_contacts() {
    if (colliders_.size() < 2) {
        touching_.clear();
        return;
    }
    find_contacts();
}

namespace {

/// Below this many colliders every pair is tried; the grid costs more than it saves.
constexpr std::size_t kFewestForGrid = 32;
/// Cells further out than this from the origin would not fit the grid's keys.
constexpr float kFarthestCell = 1e9f;

struct CellKey {
    std::int64_t x;
    std::int64_t y;
    std::int64_t z;
    friend bool operator==(const CellKey&, const CellKey&) = default;
};
struct CellHash {
    std::size_t operator()(const CellKey& key) const {
        const auto mix = [](std::uint64_t h, std::int64_t v) {
            return (h ^ static_cast<std::uint64_t>(v)) * 0x100000001B3ULL;
        };
        return static_cast<std::size_t>(mix(mix(mix(0xCBF29CE484222325ULL, key.x), key.y), key.z));
    }
};

struct PairHash {
    std::size_t operator()(const std::pair<ComponentId, ComponentId>& pair) const {
        const auto word = [](ComponentId id) {
            return (static_cast<std::uint64_t>(id.index) << 32U) ^ id.generation;
        };
        return static_cast<std::size_t>(word(pair.first) * 0x9E3779B97F4A7C15ULL ^
                                        word(pair.second));
    }
};

}  // namespace

void Engine::find_contacts() {
    // Each collider's place once, not once per pair it is in.
    const std::size_t count = colliders_.size();
    std::vector<Vec3> places(count);
    float widest = 0.0f;
    bool grid_fits = count >= kFewestForGrid;
    for (std::size_t i = 0; i < count; ++i) {
        places[i] = colliders_[i]->transform().position();
        const float radius = colliders_[i]->radius;
        if (!(std::abs(radius) <= kFarthestCell)) {
            grid_fits = false;  // a reach the grid cannot hold: try every pair
        } else {
            widest = std::max(widest, std::abs(radius));
        }
    }
    std::vector<std::pair<ComponentId, ComponentId>> now_touching;
    const auto try_pair = [&](std::size_t i, std::size_t j) {
        const Collider& a = *colliders_[i];
        const Collider& b = *colliders_[j];
        if (&a.object() == &b.object()) {
            return;
        }
        const float reach = a.radius + b.radius;
        if (Vec3::distance(places[i], places[j]) < reach) {
            now_touching.emplace_back(a.id(), b.id());
        }
    };
    // A little wider than the widest reach, so rounding in the division cannot split a pair.
    const float cell = 2.0f * widest * 1.001f;
    if (grid_fits && cell > 0.0f) {
        // Touching colliders lie in the same or neighbouring cells of a grid as wide as the
        // widest pair's reach; pairs are still tried in the order the full loop would try them.
        std::unordered_map<CellKey, std::vector<std::uint32_t>, CellHash> cells;
        std::vector<CellKey> keys(count);
        std::vector<bool> placed(count, false);
        for (std::size_t i = 0; i < count; ++i) {
            const Vec3 at{places[i].x / cell, places[i].y / cell, places[i].z / cell};
            if (!(std::abs(at.x) < kFarthestCell && std::abs(at.y) < kFarthestCell &&
                  std::abs(at.z) < kFarthestCell)) {
                continue;  // not finite, or so far out that a finite reach touches nothing
            }
            keys[i] = {static_cast<std::int64_t>(std::floor(at.x)),
                       static_cast<std::int64_t>(std::floor(at.y)),
                       static_cast<std::int64_t>(std::floor(at.z))};
            placed[i] = true;
            cells[keys[i]].push_back(static_cast<std::uint32_t>(i));
        }
        std::vector<std::uint32_t> near;
        for (std::size_t i = 0; i < count; ++i) {
            if (!placed[i]) {
                continue;
            }
            near.clear();
            for (std::int64_t dx = -1; dx <= 1; ++dx) {
                for (std::int64_t dy = -1; dy <= 1; ++dy) {
                    for (std::int64_t dz = -1; dz <= 1; ++dz) {
                        const auto found =
                            cells.find({keys[i].x + dx, keys[i].y + dy, keys[i].z + dz});
                        if (found == cells.end()) {
                            continue;
                        }
                        for (const std::uint32_t j : found->second) {
                            if (j > i) {
                                near.push_back(j);
                            }
                        }
                    }
                }
            }
            std::sort(near.begin(), near.end());
            for (const std::uint32_t j : near) {
                try_pair(i, j);
            }
        }
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            for (std::size_t j = i + 1; j < count; ++j) {
                try_pair(i, j);
            }
        }
    }
    const std::unordered_set<std::pair<ComponentId, ComponentId>, PairHash> were_touching(
        touching_.begin(), touching_.end());
    const auto began = [&](const std::pair<ComponentId, ComponentId>& pair) {
        return !were_touching.contains(pair);
    };
    const auto tell = [&](ComponentId hearer_collider, ComponentId other_collider) {
        Component* hearer = resolve(hearer_collider);
        Component* other = resolve(other_collider);
        if (hearer == nullptr || other == nullptr) {
            return;
        }
        const Contact contact{ObjectRef(&other->object())};
        for (Component* component : hearer->object().components()) {
            if (component->live_) {
                guarded(*component, "on_contact", [&] { component->on_contact(contact); });
            }
        }
    };
    for (const auto& pair : now_touching) {
        if (began(pair)) {
            tell(pair.first, pair.second);
            tell(pair.second, pair.first);
        }
    }
    touching_ = std::move(now_touching);
}

void Engine::run_gui_pass() {
    if (gui_components_.entries.empty() && services_.gui.idle()) {
        return;
    }
    draw_gui();
}

void Engine::draw_gui() {
    services_.gui.begin_pass();
    walk(gui_components_.entries, gui_components_.entries.size(), [this](Component& component) {
        guarded_in_frame(component, "on_gui", [&] { component.on_gui(services_.gui); });
    });
    services_.gui.end_pass();
}

}  // namespace sortie::engine
