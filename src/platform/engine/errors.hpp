#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sortie::engine {

/// Thrown when game code follows a designer reference that is not set or whose target is gone.
class MissingReferenceError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// Thrown when a designer-set list is indexed outside its bounds.
class DesignerIndexError : public std::out_of_range {
  public:
    using std::out_of_range::out_of_range;
};

/// Checked element access for designer-set lists: a bad index becomes an error line, never
/// undefined behaviour.
template <class T>
T& designer_at(std::vector<T>& list, long long index, std::string_view list_name) {
    if (index < 0 || static_cast<unsigned long long>(index) >= list.size()) {
        throw DesignerIndexError(std::string(list_name) + "[" + std::to_string(index) +
                                 "] is out of range (" + std::to_string(list.size()) + " entries)");
    }
    return list[static_cast<std::size_t>(index)];
}

template <class T>
const T& designer_at(const std::vector<T>& list, long long index, std::string_view list_name) {
    return designer_at(const_cast<std::vector<T>&>(list), index, list_name);
}

}  // namespace sortie::engine
