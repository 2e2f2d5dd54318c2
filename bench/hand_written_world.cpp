/*
 * Steps an angle at 90 degrees per second; the class stays local to this source, so callers get it
 * through the factory and its size through a function.
 */
#include "hand_written_world.hpp"

namespace sortie::bench {
namespace {

// One subtraction is enough while a step adds under 360 degrees: 365 becomes 5, but 725 only 365.
float wrap_angle(float degrees) {
    return degrees >= 360.0f ? degrees - 360.0f : degrees;
}

class HandSpinner final : public Base {
  public:
    void update(float dt) override { angle_ = wrap_angle(angle_ + speed_ * dt); }

  private:
    float angle_ = 0.0f;
    float speed_ = 90.0f;
};

}  // namespace

Base::~Base() = default;

std::unique_ptr<Base> make_hand_spinner() {
    return std::make_unique<HandSpinner>();
}

std::size_t hand_spinner_size() {
    return sizeof(HandSpinner);
}

}  // namespace sortie::bench
