#pragma once

#include <string>

namespace sortie::engine {

/// A sound clip named in the scene; the window looks the name up in its sound bank.
struct SoundClip {
    std::string name;

    explicit operator bool() const { return !name.empty(); }
    friend bool operator==(const SoundClip&, const SoundClip&) = default;
};

/// A picture named in the scene; the window looks the name up in its picture bank.
struct Sprite {
    std::string name;

    explicit operator bool() const { return !name.empty(); }
    friend bool operator==(const Sprite&, const Sprite&) = default;
};

}  // namespace sortie::engine
