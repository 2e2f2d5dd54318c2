#pragma once

#include <string_view>

#include "platform/engine/component.hpp"
#include "platform/engine/ref.hpp"

namespace sortie::frontend {

/// Marks the background-music object: the first one made lives for the whole process, later copies
/// remove themselves.
class Music : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "Music";

    /// The one music object kept across scene loads; empty until the first is created.
    static engine::Ref<Music> Instance;

    /// Flips the stored "Muted" switch; the sound toggle applies it to the audio.
    void ToggleSounds();

    void describe(engine::Fields& fields) override;

  protected:
    void on_create() override;
};

}  // namespace sortie::frontend
