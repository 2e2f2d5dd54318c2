#pragma once

#include <string>
#include <utility>

namespace sortie::frontend {

/// Gives a group of designer fields a heading in the scene editor; the game does not read it.
class SeparatorAttribute {
  public:
    SeparatorAttribute() = default;
    explicit SeparatorAttribute(std::string _title) : title(std::move(_title)) {}

    const std::string title;
};

}  // namespace sortie::frontend
