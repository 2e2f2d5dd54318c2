#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/engine/assets.hpp"
#include "platform/engine/curve.hpp"
#include "platform/engine/math.hpp"
#include "platform/engine/ref.hpp"

namespace sortie::engine {

class Fields;

/// Member names of a designer enum, indexed by value. Specialise for every enum a scene file names:
///   template <> struct EnumNames<Axis> { static constexpr std::array<std::string_view, 3>
///   names{"X", "Y", "Z"}; };
template <class E>
struct EnumNames;

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires {
    EnumNames<E>::names;
};

template <NamedEnum E>
std::string_view enum_name(E value) {
    const auto index = static_cast<long long>(value);
    const auto& names = EnumNames<E>::names;
    return index >= 0 && static_cast<std::size_t>(index) < names.size()
               ? names[static_cast<std::size_t>(index)]
               : std::string_view{};
}

/// A plain record whose fields a designer fills: it lists them through describe().
template <class R>
concept DescribedRecord = requires(R& record, Fields& fields) {
    record.describe(fields);
};

/// The argument a button press list or a scene event passes to a handler.
using HandlerArgument = std::variant<std::monostate, std::int32_t, float, bool, std::string>;

/// A public operation callable by name from a press list: no argument, an int, a float, a bool or a
/// string.
using Handler = std::variant<std::function<void()>, std::function<void(std::int32_t)>,
                             std::function<void(float)>, std::function<void(bool)>,
                             std::function<void(const std::string&)>>;

struct EnumField {
    std::span<const std::string_view> names;
    std::function<std::int32_t()> get;
    std::function<void(std::int32_t)> set;
};

struct ComponentRefField {
    std::function<Component*()> get;
    /// False when the component is not of the field's type.
    std::function<bool(Component*)> assign;
};

struct RecordField {
    std::function<void(Fields&)> describe;
};

struct ArrayField {
    std::function<std::size_t()> size;
    std::function<void(std::size_t)> resize;
    /// Visits element i through the visitor, under an empty name.
    std::function<void(std::size_t, Fields&)> element;
};

/// The one list of designer-set fields and named handlers of a component or record. Scene files,
/// copies of templates, the content checker and press lists all read a component through it.
class Fields {
  public:
    virtual ~Fields() = default;

    template <class T>
    void operator()(std::string_view name, T& value) {
        if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::int32_t> ||
                      std::is_same_v<T, float> || std::is_same_v<T, std::string> ||
                      std::is_same_v<T, Vec2> || std::is_same_v<T, Vec3> ||
                      std::is_same_v<T, Color> || std::is_same_v<T, Curve> ||
                      std::is_same_v<T, SoundClip> || std::is_same_v<T, Sprite> ||
                      std::is_same_v<T, ObjectRef> || std::is_same_v<T, HandlerArgument>) {
            visit(name, value);
        } else if constexpr (NamedEnum<T>) {
            visit(name, EnumField{std::span<const std::string_view>(EnumNames<T>::names),
                                  [&value] { return static_cast<std::int32_t>(value); },
                                  [&value](std::int32_t v) { value = static_cast<T>(v); }});
        } else if constexpr (is_component_ref<T>::value) {
            using Target = typename is_component_ref<T>::target;
            visit(name, ComponentRefField{[&value]() -> Component* { return value.get(); },
                                          [&value](Component* c) {
                                              if (c == nullptr) {
                                                  value.reset();
                                                  return true;
                                              }
                                              auto* typed = dynamic_cast<Target*>(c);
                                              if (typed == nullptr) {
                                                  return false;
                                              }
                                              value = T(typed);
                                              return true;
                                          }});
        } else if constexpr (is_vector<T>::value) {
            visit(name, ArrayField{[&value] { return value.size(); },
                                   [&value](std::size_t n) { value.resize(n); },
                                   [&value](std::size_t i, Fields& f) { f("", value[i]); }});
        } else if constexpr (DescribedRecord<T>) {
            visit(name, RecordField{[&value](Fields& f) { value.describe(f); }});
        } else {
            static_assert(sizeof(T) == 0, "this field type cannot be set by a designer");
        }
    }

    /// Names a public operation so press lists can call it. The operation takes no argument, or one
    /// int32, float, bool or string; its own parameter type decides which.
    template <class F>
    void handler(std::string_view name, F&& operation) {
        using Argument =
            typename handler_signature<decltype(&std::decay_t<F>::operator())>::argument;
        if constexpr (std::is_void_v<Argument>) {
            on_handler(name, Handler(std::in_place_index<0>, std::forward<F>(operation)));
        } else if constexpr (std::is_same_v<Argument, std::int32_t>) {
            on_handler(name, Handler(std::in_place_index<1>, std::forward<F>(operation)));
        } else if constexpr (std::is_same_v<Argument, float>) {
            on_handler(name, Handler(std::in_place_index<2>, std::forward<F>(operation)));
        } else if constexpr (std::is_same_v<Argument, bool>) {
            on_handler(name, Handler(std::in_place_index<3>, std::forward<F>(operation)));
        } else if constexpr (std::is_same_v<Argument, std::string>) {
            on_handler(name, Handler(std::in_place_index<4>, std::forward<F>(operation)));
        } else {
            static_assert(sizeof(F) == 0,
                          "a handler takes no argument, an int32, a float, a bool or a string");
        }
    }

  protected:
    virtual void visit(std::string_view name, bool& value) = 0;
    virtual void visit(std::string_view name, std::int32_t& value) = 0;
    virtual void visit(std::string_view name, float& value) = 0;
    virtual void visit(std::string_view name, std::string& value) = 0;
    virtual void visit(std::string_view name, Vec2& value) = 0;
    virtual void visit(std::string_view name, Vec3& value) = 0;
    virtual void visit(std::string_view name, Color& value) = 0;
    virtual void visit(std::string_view name, Curve& value) = 0;
    virtual void visit(std::string_view name, SoundClip& value) = 0;
    virtual void visit(std::string_view name, Sprite& value) = 0;
    virtual void visit(std::string_view name, ObjectRef& value) = 0;
    virtual void visit(std::string_view name, HandlerArgument& value) = 0;
    virtual void visit(std::string_view name, const EnumField& field) = 0;
    virtual void visit(std::string_view name, const ComponentRefField& field) = 0;
    virtual void visit(std::string_view name, const RecordField& field) = 0;
    virtual void visit(std::string_view name, const ArrayField& field) = 0;
    virtual void on_handler(std::string_view /*name*/, Handler /*operation*/) {}

  private:
    template <class T>
    struct is_vector : std::false_type {};
    template <class T, class A>
    struct is_vector<std::vector<T, A>> : std::true_type {};

    template <class M>
    struct handler_signature;
    template <class C>
    struct handler_signature<void (C::*)() const> {
        using argument = void;
    };
    template <class C, class A>
    struct handler_signature<void (C::*)(A) const> {
        using argument = std::remove_cvref_t<A>;
    };
    template <class C>
    struct handler_signature<void (C::*)()> {
        using argument = void;
    };
    template <class C, class A>
    struct handler_signature<void (C::*)(A)> {
        using argument = std::remove_cvref_t<A>;
    };

    template <class T>
    struct is_component_ref : std::false_type {};
    template <class T>
    struct is_component_ref<Ref<T>> : std::true_type {
        using target = T;
    };
};

/// A visitor that ignores everything; derive and override what you need.
class FieldsIgnoringAll : public Fields {
  protected:
    void visit(std::string_view, bool&) override {}
    void visit(std::string_view, std::int32_t&) override {}
    void visit(std::string_view, float&) override {}
    void visit(std::string_view, std::string&) override {}
    void visit(std::string_view, Vec2&) override {}
    void visit(std::string_view, Vec3&) override {}
    void visit(std::string_view, Color&) override {}
    void visit(std::string_view, Curve&) override {}
    void visit(std::string_view, SoundClip&) override {}
    void visit(std::string_view, Sprite&) override {}
    void visit(std::string_view, ObjectRef&) override {}
    void visit(std::string_view, HandlerArgument&) override {}
    void visit(std::string_view, const EnumField&) override {}
    void visit(std::string_view, const ComponentRefField&) override {}
    void visit(std::string_view, const RecordField&) override {}
    void visit(std::string_view, const ArrayField&) override {}
};

/// Calls the handler named `name` on a component with `argument`. Returns false, with the reason in
/// `error`, when there is no such handler or the argument does not fit it.
bool invoke_handler(Component& component, std::string_view name, const HandlerArgument& argument,
                    std::string* error = nullptr);

}  // namespace sortie::engine
