#pragma once

namespace sortie::kits {

/// The touch-input kit's cursor interface: whether the pointer shows and whether it is locked.
class TouchInput {
  public:
    static void set_pointer_visible(bool visible);
    [[nodiscard]] static bool pointer_visible();
    static void set_cursor_locked(bool locked);
    [[nodiscard]] static bool cursor_locked();
};

}  // namespace sortie::kits
