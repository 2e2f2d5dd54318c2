#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// What a game without the engine would write by hand: a list of objects stepped through a virtual
// call. The step is defined in another file, so the compiler cannot see through it, as it cannot
// see through a component's.
namespace sortie::bench {

class Base {
  public:
    Base() = default;
    Base(const Base&) = delete;
    Base& operator=(const Base&) = delete;
    virtual ~Base();
    virtual void update(float dt) = 0;
};

std::unique_ptr<Base> make_hand_spinner();
[[nodiscard]] std::size_t hand_spinner_size();

/// A hand-written entity: a name and the one behaviour it owns.
struct HandEntity {
    std::string name;
    std::unique_ptr<Base> behaviour;
};

/// The same mover kept by value in a contiguous array and stepped without a virtual call: the
/// limit a frame over movers can reach, not what a game with many kinds of object can write.
struct SpinnerValue {
    float angle = 0.0f;
    float speed = 90.0f;

    void update(float dt) {
        angle += speed * dt;
        angle = angle >= 360.0f ? angle - 360.0f : angle;
    }
};

/// A timer as a hand-written game keeps one: when it is due, how often it repeats (0 for once)
/// and what it does.
struct PlainTimer {
    double due = 0.0;
    double interval = 0.0;
    std::function<void()> call;
};

/// Orders a binary heap of timers with the soonest on top.
struct LaterTimerFirst {
    bool operator()(const PlainTimer& a, const PlainTimer& b) const { return a.due > b.due; }
};

}  // namespace sortie::bench
