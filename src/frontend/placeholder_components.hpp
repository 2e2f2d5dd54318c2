#pragma once

#include <string_view>

#include "platform/engine/component.hpp"

namespace sortie::frontend {

// Scenes carry these; they have no behaviour of their own.
class panelchanger : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "panelchanger";
};

class MitRectShowHide : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "MitRectShowHide";
};

class uGUITools : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "uGUITools";
};

}  // namespace sortie::frontend
