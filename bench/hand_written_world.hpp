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

/// A timer as a hand-written game keeps one: when it is due and what it does.
struct PlainTimer {
    double due = 0.0;
    std::function<void()> call;
};

}  // namespace sortie::bench
