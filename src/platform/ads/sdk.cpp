/*
 * Simulates an advertising SDK inside the process. Load results, show failures, rewards and closes
 * are posted as timed tasks to one heap, which a single worker thread drains, directly or through
 * a dispatcher. Sdk and the ad objects are thin handles on a shared SdkCore, whose mutex guards
 * their common state. Handlers are copied under that mutex and called after it is released, so
 * they may call back into the SDK. A full-screen ad must be loaded before each show, and one at a
 * time can hold the overlay.
 */
#include "platform/ads/sdk.hpp"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <utility>

#include "platform/engine/class_wide_reset.hpp"

namespace sortie::ads {

std::string to_string(const AdSize& size) {
    switch (size.kind) {
        case AdSize::Kind::smart:
            return "smart banner";
        case AdSize::Kind::anchored_adaptive:
            return "anchored adaptive " + std::to_string(size.width);
        case AdSize::Kind::fixed:
            // Fixed sizes fall through to the width and height text, such as "320x50".
            break;
    }
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// Returns a copy of the first match, so with a repeated key the value added first wins.
std::optional<std::string> AdRequest::extra(std::string_view key) const {
    for (const auto& [name, value] : extras_) {
        if (name == key) {
            return value;
        }
    }
    return std::nullopt;
}

// Leaves out response_info, which callers must read from the field itself.
std::string AdError::to_string() const {
    return "Code: " + std::to_string(code) + ", Message: " + message + ", Domain: " + domain;
}

std::string AdErrorEventArgs::to_string() const {
    return "AdError(" + error.to_string() + ")";
}

std::string_view format_name(Format format) {
    switch (format) {
        case Format::banner:
            return "banner";
        case Format::interstitial:
            return "interstitial";
        case Format::rewarded:
            return "rewarded";
    }
    // Reached for a value outside the enumerators.
    return "unknown";
}

namespace detail {

// The state behind one ad object. The ad object holds the owning pointer and the core keeps weak
// ones, so queued events cannot prolong its life.
struct AdObjectState {
    std::uint64_t serial = 0;
    Format format = Format::banner;
    std::string unit_id;
    bool destroyed = false;
    // Set by the answer to a load, and cleared by a new load, by a show that gets past the overlay
    // check and by destruction.
    bool loaded = false;
    /// Bumped by every load, so the answer to an older load is dropped.
    std::uint64_t load_serial = 0;

    AdSize size;
    bool visible = false;
    BannerPlacement placement;

    // Handlers are set and copied under the core's mutex; an empty one means the event passes
    // unheard.
    std::function<void()> on_loaded;
    std::function<void(const AdErrorEventArgs&)> on_failed_to_load;
    std::function<void()> on_closed;
    std::function<void(const AdErrorEventArgs&)> on_failed_to_show;
    std::function<void(const Reward&)> on_earned_reward;
};

using Clock = std::chrono::steady_clock;

// Shared by the Sdk and its ad objects, so an ad object may outlive the Sdk. Its calls then still
// find a valid core, but the worker has stopped and posted events are not delivered.
struct SdkCore : std::enable_shared_from_this<SdkCore> {
    struct Task {
        Clock::time_point due;
        // Breaks ties between equal due times, so events posted first run first.
        std::uint64_t order = 0;
        std::function<void()> event;
    };

    mutable std::mutex mutex;
    // Wakes the worker for a new task or for shutdown.
    std::condition_variable wake;
    // Wakes settle() when the worker finds no tasks left, or at shutdown.
    std::condition_variable idle;

    SdkProfile profile;
    std::mt19937_64 random;
    EventDispatcher dispatcher;

    RequestConfiguration configuration;
    // Empty until consent has been given or refused, which keeps "not asked" apart from "no".
    std::optional<bool> first_adapter_consent;
    bool second_adapter_non_behavioural = false;
    int initialize_calls = 0;
    /// The latest loads, oldest first; a long session asks for thousands.
    std::deque<RequestRecord> requests;
    std::uint64_t requests_made = 0;
    // Counted per unit id across ad objects, so a new object for the same unit continues the
    // failure streak instead of starting it again.
    std::map<std::string, int, std::less<>> loads_by_unit;
    std::map<std::string, int, std::less<>> shows_by_unit;
    // Keyed by serial, which makes snapshots come out in creation order.
    std::map<std::uint64_t, std::weak_ptr<AdObjectState>> banners;
    // Starts at 1 because dismiss() takes 0 to mean any ad.
    std::uint64_t next_serial = 1;

    // Weak, so the screen becomes free once the ad object on it is gone, even if nobody dismissed
    // it.
    std::weak_ptr<AdObjectState> overlay;

    std::vector<Task> tasks;  ///< A heap, earliest due first, then in the order posted.
    std::uint64_t next_order = 0;
    // True while a task taken off the heap is being delivered; an empty heap alone does not mean
    // the work is done.
    bool busy = false;
    bool stopping = false;
    std::thread thread;

    // The standard heap functions put the greatest element in front, so the comparison is
    // reversed: "greater" means due sooner. With equal due times, order 3 comes before order 9.
    static bool later(const Task& a, const Task& b) {
        return a.due != b.due ? a.due > b.due : a.order > b.order;
    }

    /// Caller holds the mutex.
    void post(Clock::duration delay, std::function<void()> event) {
        tasks.push_back({Clock::now() + delay, next_order++, std::move(event)});
        std::push_heap(tasks.begin(), tasks.end(), later);
        wake.notify_one();
    }

    // The worker's loop. It holds the mutex except while it waits or delivers, and after each wait
    // it starts from the top, so a spurious wake-up or a newly posted earlier task is handled by
    // the same checks.
    void run() {
        std::unique_lock lock(mutex);
        while (true) {
            if (stopping) {
                return;
            }
            if (tasks.empty()) {
                // Comes after busy was cleared under the same lock, so a woken settle() finds both
                // of its conditions met.
                idle.notify_all();
                wake.wait(lock);
                continue;
            }
            // A copy: the heap may grow, and move, while this thread waits.
            const Clock::time_point due = tasks.front().due;
            if (Clock::now() < due) {
                // A task posted meanwhile ends this wait early, and the next pass looks at the new
                // front.
                wake.wait_until(lock, due);
                continue;
            }
            // Moves the earliest task to the back of the vector, where it can be taken out.
            std::pop_heap(tasks.begin(), tasks.end(), later);
            Task task = std::move(tasks.back());
            tasks.pop_back();
            // Copied because set_event_dispatcher may replace the member while the delivery runs
            // unlocked.
            EventDispatcher deliver = dispatcher;
            busy = true;
            // Events lock this mutex themselves, and it is not recursive, so delivering under the
            // lock would deadlock.
            lock.unlock();
            if (deliver) {
                // The task counts as finished when the dispatcher returns. If the dispatcher
                // queues the event for another thread, settle() does not wait for it to run there.
                deliver(std::move(task.event));
            } else {
                task.event();
            }
            lock.lock();
            busy = false;
        }
    }

    /// Caller holds the mutex.
    UnitProfile unit_profile(std::string_view unit_id) const {
        // A unit's own profile replaces the default as a whole; the two are not merged field by
        // field.
        const auto found = profile.units.find(unit_id);
        return found != profile.units.end() ? found->second : profile.units_by_default;
    }

    // Gives a value from 0 up to but not including 1. It advances the shared generator, so the
    // caller must hold the mutex, and an extra draw anywhere changes later outcomes for the same
    // seed.
    double uniform() { return std::uniform_real_distribution<double>(0.0, 1.0)(random); }

    /// Caller holds the mutex.
    Clock::duration load_time() {
        const auto low = profile.load_time_min;
        // A maximum below the minimum is raised to it. With 100 to 300 ms, a draw of 0.25 gives
        // 150 ms.
        const auto high = std::max(profile.load_time_max, low);
        return std::chrono::duration_cast<Clock::duration>(low + (high - low) * uniform());
    }

    std::shared_ptr<AdObjectState> make_object(Format format, std::string unit_id) {
        auto state = std::make_shared<AdObjectState>();
        state->format = format;
        state->unit_id = std::move(unit_id);
        // The new state is still private to this call, so the lock is needed just for the serial
        // and the banner index.
        const std::lock_guard lock(mutex);
        state->serial = next_serial++;
        if (format == Format::banner) {
            banners[state->serial] = state;
        }
        return state;
    }

    // May run twice for one ad, from Destroy and again from the destructor. The destroyed flag
    // makes events already queued return without calling a handler.
    void destroy(AdObjectState& state) {
        const std::lock_guard lock(mutex);
        state.destroyed = true;
        state.loaded = false;
        state.visible = false;
        banners.erase(state.serial);
    }

    void load(const std::shared_ptr<AdObjectState>& state, const AdRequest& request) {
        const std::lock_guard lock(mutex);
        // Recorded before the destroyed check, so a load on a destroyed ad still appears in the
        // log and in the count.
        requests.push_back(
            {state->format, state->unit_id, request,
             state->format == Format::banner ? std::optional<AdSize>(state->size) : std::nullopt,
             state->serial});
        ++requests_made;
        // Drops the oldest record once the limit is passed; requests_made keeps the full count.
        if (requests.size() > Sdk::kKeptRequests) {
            requests.pop_front();
        }
        if (state->destroyed) {
            return;
        }
        state->loaded = false;
        // The queued answer carries this number, and a later load raises the member past it, so
        // the older answer no longer matches.
        const std::uint64_t load_serial = ++state->load_serial;
        const UnitProfile unit = unit_profile(state->unit_id);
        // Counts from 0. With a failure_streak of 2, attempts 0 and 1 fail and attempt 2 is the
        // first that can fill.
        const int attempt = loads_by_unit[state->unit_id]++;
        // The outcome is settled now, not on delivery. Loads inside the streak, or with a
        // fill_rate of 1 or more, draw no random number here; a rate of 0.3 fills for draws below
        // 0.3.
        const bool filled =
            attempt >= unit.failure_streak && (unit.fill_rate >= 1.0 || uniform() < unit.fill_rate);
        const std::string response =
            "Response ID: " + std::to_string(requests_made) + ", unit: " + state->unit_id;
        // Weak pointers, because the core owns the task: a strong pointer back to the core would
        // form a cycle, and one to the ad state would keep it alive while queued.
        post(load_time(), [weak_core = weak_from_this(), weak_state = std::weak_ptr(state),
                           load_serial, filled, response] {
            const auto core = weak_core.lock();
            const auto object = weak_state.lock();
            if (core == nullptr || object == nullptr) {
                return;
            }
            std::function<void()> loaded;
            std::function<void(const AdErrorEventArgs&)> failed;
            {
                // This scope ends before the handler is called, so the handler can start another
                // load or show without deadlock.
                const std::lock_guard event_lock(core->mutex);
                if (object->destroyed || object->load_serial != load_serial) {
                    return;
                }
                object->loaded = filled;
                if (filled) {
                    loaded = object->on_loaded;
                } else {
                    failed = object->on_failed_to_load;
                }
            }
            if (loaded) {
                loaded();
            } else if (failed) {
                failed(AdErrorEventArgs{{3, "sortie.ads", "No fill.", response}});
            }
        });
    }

    /// Caller holds the mutex. Delivers a no-argument event of a live object.
    void post_event(const std::shared_ptr<AdObjectState>& state,
                    std::function<void()> AdObjectState::*handler) {
        // Even without delay the event goes through the heap, so the handler does not run inside
        // the caller's locked section.
        post(Clock::duration::zero(),
             [weak_core = weak_from_this(), weak_state = std::weak_ptr(state), handler] {
                 const auto core = weak_core.lock();
                 const auto object = weak_state.lock();
                 if (core == nullptr || object == nullptr) {
                     return;
                 }
                 std::function<void()> call;
                 {
                     const std::lock_guard event_lock(core->mutex);
                     if (object->destroyed) {
                         return;
                     }
                     // The handler is looked up on delivery, so one set after the event was posted
                     // is still used.
                     call = (*object).*handler;
                 }
                 if (call) {
                     call();
                 }
             });
    }

    /// Caller holds the mutex.
    void post_failed_to_show(const std::shared_ptr<AdObjectState>& state, AdError error) {
        post(Clock::duration::zero(),
             [weak_core = weak_from_this(), weak_state = std::weak_ptr(state), error] {
                 const auto core = weak_core.lock();
                 const auto object = weak_state.lock();
                 if (core == nullptr || object == nullptr) {
                     return;
                 }
                 std::function<void(const AdErrorEventArgs&)> call;
                 {
                     // Same pattern as post_event, repeated because this handler takes an
                     // argument.
                     const std::lock_guard event_lock(core->mutex);
                     if (object->destroyed) {
                         return;
                     }
                     call = object->on_failed_to_show;
                 }
                 if (call) {
                     call(AdErrorEventArgs{error});
                 }
             });
    }

    /// Caller holds the mutex.
    void post_reward(const std::shared_ptr<AdObjectState>& state) {
        // The reward is copied when posted, so a profile set before delivery does not change the
        // amount.
        post(Clock::duration::zero(), [weak_core = weak_from_this(),
                                       weak_state = std::weak_ptr(state), reward = profile.reward] {
            const auto core = weak_core.lock();
            const auto object = weak_state.lock();
            if (core == nullptr || object == nullptr) {
                return;
            }
            std::function<void(const Reward&)> call;
            {
                const std::lock_guard event_lock(core->mutex);
                if (object->destroyed) {
                    return;
                }
                call = object->on_earned_reward;
            }
            if (call) {
                call(reward);
            }
        });
    }

    // The checks run in a fixed order: destroyed ads are ignored silently, then come not loaded,
    // screen taken and simulated failure, each with its own error code. A successful show posts no
    // event of its own.
    void show_full_screen(const std::shared_ptr<AdObjectState>& state) {
        const std::lock_guard lock(mutex);
        if (state->destroyed) {
            return;
        }
        if (!state->loaded) {
            post_failed_to_show(state, {1, "sortie.ads", "The ad is not loaded.", ""});
            return;
        }
        // Tested before loaded is cleared, so an ad refused here stays loaded and can be shown
        // once the screen is free.
        if (overlay.lock() != nullptr) {
            post_failed_to_show(state, {2, "sortie.ads", "Another ad is on screen.", ""});
            return;
        }
        // A load pays for one attempt: even the simulated failure below uses it up, and the ad
        // must be loaded again.
        state->loaded = false;
        // Compares the count before this show. With show_failures at 1, the first show sees 0 and
        // fails, the second sees 1 and goes ahead. Shows refused above are not counted.
        if (shows_by_unit[state->unit_id]++ < unit_profile(state->unit_id).show_failures) {
            post_failed_to_show(state, {4, "sortie.ads", "The ad could not be shown.", ""});
            return;
        }
        overlay = state;
        if (profile.auto_dismiss) {
            // The timer remembers the serial: if ad 7 was closed by hand and ad 8 is now on
            // screen, the timer of ad 7 closes nothing.
            post(*profile.auto_dismiss, [weak_core = weak_from_this(), serial = state->serial] {
                if (const auto core = weak_core.lock(); core != nullptr) {
                    core->dismiss(serial, true);
                }
            });
        }
    }

    /// Closes the overlay if it is still `serial` (0: whatever is on screen).
    bool dismiss(std::uint64_t serial, bool watched_to_end) {
        const std::lock_guard lock(mutex);
        const auto state = overlay.lock();
        if (state == nullptr || (serial != 0 && state->serial != serial)) {
            return false;
        }
        overlay.reset();
        // Posted before the close event, so a rewarded ad's handlers hear of the reward first. An
        // ad closed early earns none.
        if (state->format == Format::rewarded && watched_to_end) {
            post_reward(state);
        }
        post_event(state, &AdObjectState::on_closed);
        return true;
    }
};

}  // namespace detail

namespace {

// A function-local static is built on first use, so it does not depend on the order in which
// globals are initialised.
std::unique_ptr<Sdk>& running_sdk() {
    static std::unique_ptr<Sdk> sdk;
    return sdk;
}

// The reset destroys the running Sdk, which joins its worker; the next call to current() builds a
// new one with a default profile.
const bool registered = engine::register_class_wide_reset([] { running_sdk().reset(); });

}  // namespace

// The profile and the seed are set before the thread starts, so they need no lock. The thread gets
// a plain pointer, which stays valid because the destructor joins before core_ is released.
Sdk::Sdk(SdkProfile profile) : core_(std::make_shared<detail::SdkCore>()) {
    core_->profile = std::move(profile);
    core_->random.seed(core_->profile.seed);
    core_->thread = std::thread([core = core_.get()] { core->run(); });
}

// Stops the worker and drops undelivered events. The join waits for a delivery in progress, so an
// Sdk must not be destroyed from a handler on the worker thread, which would be joining itself.
Sdk::~Sdk() {
    {
        const std::lock_guard lock(core_->mutex);
        core_->stopping = true;
        core_->tasks.clear();
        core_->dispatcher = nullptr;
    }
    core_->wake.notify_all();
    core_->thread.join();
    // Releases callers of settle(), whose condition also accepts stopping.
    core_->idle.notify_all();
}

Sdk& Sdk::current() {
    if (running_sdk() == nullptr) {
        running_sdk() = std::make_unique<Sdk>();
    }
    return *running_sdk();
}

// Reseeds the generator but keeps the per-unit load and show counts, so a unit already past its
// failure streak stays past it.
void Sdk::set_profile(SdkProfile profile) {
    const std::lock_guard lock(core_->mutex);
    core_->profile = std::move(profile);
    core_->random.seed(core_->profile.seed);
}

SdkProfile Sdk::profile() const {
    const std::lock_guard lock(core_->mutex);
    return core_->profile;
}

// Applies from the next task taken; a delivery under way finishes with its own copy. An empty
// dispatcher makes the worker call events itself.
void Sdk::set_event_dispatcher(EventDispatcher dispatcher) {
    const std::lock_guard lock(core_->mutex);
    core_->dispatcher = std::move(dispatcher);
}

void Sdk::SetRequestConfiguration(const RequestConfiguration& configuration) {
    const std::lock_guard lock(core_->mutex);
    core_->configuration = configuration;
}

RequestConfiguration Sdk::GetRequestConfiguration() const {
    const std::lock_guard lock(core_->mutex);
    return core_->configuration;
}

void Sdk::SetFirstAdapterConsent(bool consent) {
    const std::lock_guard lock(core_->mutex);
    core_->first_adapter_consent = consent;
}

void Sdk::SetSecondAdapterNonBehavioural() {
    const std::lock_guard lock(core_->mutex);
    core_->second_adapter_non_behavioural = true;
}

void Sdk::Initialize(std::function<void(const InitializationStatus&)> on_complete) {
    const std::lock_guard lock(core_->mutex);
    ++core_->initialize_calls;
    // The adapter list is copied now, so the report shows the profile as it was at the call.
    // Repeated calls each get their own completion.
    core_->post(core_->profile.initialization_time,
                [status = core_->profile.adapters, on_complete = std::move(on_complete)] {
                    if (on_complete) {
                        on_complete(status);
                    }
                });
}

std::optional<bool> Sdk::first_adapter_consent() const {
    const std::lock_guard lock(core_->mutex);
    return core_->first_adapter_consent;
}

bool Sdk::second_adapter_non_behavioural() const {
    const std::lock_guard lock(core_->mutex);
    return core_->second_adapter_non_behavioural;
}

int Sdk::initialize_calls() const {
    const std::lock_guard lock(core_->mutex);
    return core_->initialize_calls;
}

std::vector<RequestRecord> Sdk::requests() const {
    const std::lock_guard lock(core_->mutex);
    return {core_->requests.begin(), core_->requests.end()};
}

std::vector<BannerSnapshot> Sdk::banners() const {
    const std::lock_guard lock(core_->mutex);
    std::vector<BannerSnapshot> views;
    for (const auto& [serial, weak] : core_->banners) {
        // An entry can outlast its state for a moment, so the weak pointer is checked as well as
        // the flag.
        if (const auto state = weak.lock(); state != nullptr && !state->destroyed) {
            views.push_back({serial, state->unit_id, state->size, state->loaded, state->visible,
                             state->placement});
        }
    }
    return views;
}

std::optional<OverlaySnapshot> Sdk::overlay() const {
    const std::lock_guard lock(core_->mutex);
    if (const auto state = core_->overlay.lock(); state != nullptr) {
        return OverlaySnapshot{state->serial, state->format, state->unit_id};
    }
    return std::nullopt;
}

// Serial 0 closes whichever ad is on screen; the result is false when there is none.
bool Sdk::dismiss_overlay(bool watched_to_end) {
    return core_->dismiss(0, watched_to_end);
}

bool Sdk::close_banner(std::uint64_t view) {
    const std::lock_guard lock(core_->mutex);
    const auto found = core_->banners.find(view);
    if (found == core_->banners.end()) {
        return false;
    }
    const auto state = found->second.lock();
    if (state == nullptr || state->destroyed) {
        return false;
    }
    // Posts the close event alone; the banner's visible and loaded flags stay as they were.
    core_->post_event(state, &detail::AdObjectState::on_closed);
    return true;
}

// Blocks until the heap is empty and no delivery is running. That includes tasks due later, such
// as an auto-dismiss, so it can take as long as the longest delay. A handler on the worker must
// not call it, since busy stays true until that handler returns.
void Sdk::settle() {
    std::unique_lock lock(core_->mutex);
    core_->idle.wait(lock,
                     [this] { return core_->stopping || (core_->tasks.empty() && !core_->busy); });
}

// What every ad object shares.

AdObject::AdObject(Sdk& sdk, Format format, std::string unit_id)
    : core_(sdk.core_), state_(core_->make_object(format, std::move(unit_id))) {}

// The state itself is released after this, when state_ goes; marking it destroyed first also stops
// events that are just about to run.
AdObject::~AdObject() {
    core_->destroy(*state_);
}

// Each event has one handler, and setting another replaces it. Set it before LoadAd, or a fast
// answer may find none.
void AdObject::OnAdLoaded(std::function<void()> handler) {
    const std::lock_guard lock(core_->mutex);
    state_->on_loaded = std::move(handler);
}

void AdObject::OnAdFailedToLoad(std::function<void(const AdErrorEventArgs&)> handler) {
    const std::lock_guard lock(core_->mutex);
    state_->on_failed_to_load = std::move(handler);
}

void AdObject::OnAdClosed(std::function<void()> handler) {
    const std::lock_guard lock(core_->mutex);
    state_->on_closed = std::move(handler);
}

void AdObject::LoadAd(const AdRequest& request) {
    core_->load(state_, request);
}

void AdObject::Destroy() {
    core_->destroy(*state_);
}

// Needs no lock: the serial is written once, before the ad object receives its state.
std::uint64_t AdObject::serial() const {
    return state_->serial;
}

// Banner views.

BannerView::BannerView(Sdk& sdk, std::string unit_id, AdSize size, AdPosition position)
    : AdObject(sdk, Format::banner, std::move(unit_id)) {
    // The base constructor has already put this state in the banner index, where banners() may
    // read it from another thread.
    const std::lock_guard lock(core_->mutex);
    state_->size = size;
    state_->placement = {true, position, 0, 0};
}

void BannerView::Show() {
    const std::lock_guard lock(core_->mutex);
    // Showing does not depend on a load having filled, but a destroyed banner stays hidden.
    state_->visible = !state_->destroyed;
}

void BannerView::Hide() {
    const std::lock_guard lock(core_->mutex);
    state_->visible = false;
}

void BannerView::SetPosition(AdPosition position) {
    const std::lock_guard lock(core_->mutex);
    state_->placement = {true, position, 0, 0};
}

void BannerView::SetPosition(int x, int y) {
    const std::lock_guard lock(core_->mutex);
    // The edge is a fixed filler when at_edge is false, so two placements at the same point
    // compare equal.
    state_->placement = {false, AdPosition::Top, x, y};
}

bool BannerView::IsVisible() const {
    const std::lock_guard lock(core_->mutex);
    return state_->visible;
}

BannerPlacement BannerView::placement() const {
    const std::lock_guard lock(core_->mutex);
    return state_->placement;
}

// Full-screen and rewarded ads.

void FullScreenAd::OnAdFailedToShow(std::function<void(const AdErrorEventArgs&)> handler) {
    const std::lock_guard lock(core_->mutex);
    state_->on_failed_to_show = std::move(handler);
}

bool FullScreenAd::IsLoaded() const {
    const std::lock_guard lock(core_->mutex);
    return state_->loaded;
}

// Returns without a result; a refusal arrives later through the OnAdFailedToShow handler.
void FullScreenAd::Show() {
    core_->show_full_screen(state_);
}

InterstitialAd::InterstitialAd(Sdk& sdk, std::string unit_id)
    : FullScreenAd(sdk, Format::interstitial, std::move(unit_id)) {}

RewardedAd::RewardedAd(Sdk& sdk, std::string unit_id)
    : FullScreenAd(sdk, Format::rewarded, std::move(unit_id)) {}

// Called for an ad watched to its end, ahead of the close handler.
void RewardedAd::OnUserEarnedReward(std::function<void(const Reward&)> handler) {
    const std::lock_guard lock(core_->mutex);
    state_->on_earned_reward = std::move(handler);
}

}  // namespace sortie::ads
