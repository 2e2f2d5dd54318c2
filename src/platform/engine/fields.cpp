/*
 * Calls one of a component's handlers by name, with the argument's type checked at run time.
 * invoke_handler passes a HandlerFinder to the component's describe(), which lists its fields and
 * handlers; the finder keeps the matching handler and ignores the rest. The kind of function held
 * then decides which argument is accepted. A refusal returns false before anything on the
 * component is called beyond describe() and type_name().
 */
#include "platform/engine/fields.hpp"

#include "platform/engine/component.hpp"

namespace sortie::engine {
namespace {

/// Finds one named handler while describe() lists everything else.
class HandlerFinder : public FieldsIgnoringAll {
  public:
    explicit HandlerFinder(std::string_view name) : name_(name) {}

    // Points into this finder, so the result must not outlive it.
    [[nodiscard]] const Handler* found() const { return found_ ? &handler_ : nullptr; }

  protected:
    void on_handler(std::string_view name, Handler operation) override {
        // The first match wins: a later handler listed under the same name is ignored.
        if (!found_ && name == name_) {
            handler_ = std::move(operation);
            found_ = true;
        }
    }

  private:
    std::string_view name_;
    Handler handler_;
    bool found_ = false;
};

// The cases follow the order of alternatives in HandlerArgument, so a change there must be
// repeated here.
std::string_view argument_kind(const HandlerArgument& argument) {
    switch (argument.index()) {
        case 0:
            return "no argument";
        case 1:
            return "an int";
        case 2:
            return "a float";
        case 3:
            return "a bool";
        default:
            return "a string";
    }
}

}  // namespace

bool invoke_handler(Component& component, std::string_view name, const HandlerArgument& argument,
                    std::string* error) {
    HandlerFinder finder(name);
    // Handlers listed inside a nested record are not found, since the finder does not descend into
    // record fields.
    component.describe(finder);
    const Handler* handler = finder.found();
    const auto fail = [&](std::string reason) {
        if (error != nullptr) {
            *error = std::move(reason);
        }
        return false;
    };
    if (handler == nullptr) {
        return fail(std::string(component.type_name()) + " has no handler \"" + std::string(name) +
                    "\"");
    }
    const auto mismatch = [&](std::string_view wanted) {
        return fail(std::string(component.type_name()) + "." + std::string(name) + " takes " +
                    std::string(wanted) + ", not " + std::string(argument_kind(argument)));
    };
    if (const auto* call = std::get_if<std::function<void()>>(handler)) {
        if (!std::holds_alternative<std::monostate>(argument)) {
            return mismatch("no argument");
        }
        (*call)();
    } else if (const auto* call_int = std::get_if<std::function<void(std::int32_t)>>(handler)) {
        const auto* value = std::get_if<std::int32_t>(&argument);
        if (value == nullptr) {
            return mismatch("an int");
        }
        (*call_int)(*value);
    } else if (const auto* call_float = std::get_if<std::function<void(float)>>(handler)) {
        // The one conversion allowed: an int 3 reaches a float handler as 3.0f, while a float
        // given to an int handler is refused.
        if (const auto* value = std::get_if<float>(&argument)) {
            (*call_float)(*value);
        } else if (const auto* whole = std::get_if<std::int32_t>(&argument)) {
            (*call_float)(static_cast<float>(*whole));
        } else {
            return mismatch("a float");
        }
    } else if (const auto* call_bool = std::get_if<std::function<void(bool)>>(handler)) {
        const auto* value = std::get_if<bool>(&argument);
        if (value == nullptr) {
            return mismatch("a bool");
        }
        (*call_bool)(*value);
    } else if (const auto* call_string =
                   std::get_if<std::function<void(const std::string&)>>(handler)) {
        const auto* value = std::get_if<std::string>(&argument);
        if (value == nullptr) {
            return mismatch("a string");
        }
        (*call_string)(*value);
    }
    // An exception thrown by the handler is not caught here and reaches the caller instead of
    // becoming a false result.
    return true;
}

}  // namespace sortie::engine
