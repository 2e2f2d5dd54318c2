/*
 * Turns the fields a component lists in describe() into JSON and back, and copies one component
 * onto another by doing both in turn. The same describe() drives both directions: it hands its
 * fields to a visitor, and JsonWriter emits their values while JsonReader looks up the member of
 * that name and assigns it. Records and lists go to nested visitors that share the codec and, when
 * reading, one error list, so a bad field adds an entry with its path and the rest is still read.
 * Object and component references pass through the ReferenceCodec callbacks, which decide how a
 * reference is spelled.
 */
#include "platform/engine/field_json.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "platform/engine/engine.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/scene_object.hpp"
#include "platform/engine/text.hpp"

namespace sortie::engine {
namespace {

using storage::Json;

/// Builds a JSON object (for a component or record) or array (for a list) from describe().
class JsonWriter : public FieldsIgnoringAll {
  public:
    // The type of `start` selects the mode for the writer's whole life: an object collects values
    // by name, an array appends them in visiting order. The codec is kept by reference and must
    // outlive the writer.
    JsonWriter(const ReferenceCodec& codec, Json start) : codec_(codec), out_(std::move(start)) {}

    // Moves the result out, so call it once, after describe() has finished.
    [[nodiscard]] Json take() { return std::move(out_); }

  protected:
    void visit(std::string_view name, bool& value) override { emit(name, value); }
    void visit(std::string_view name, std::int32_t& value) override { emit(name, value); }
    void visit(std::string_view name, float& value) override { emit(name, value); }
    void visit(std::string_view name, std::string& value) override { emit(name, value); }
    void visit(std::string_view name, Vec2& value) override {
        emit(name, Json::array({value.x, value.y}));
    }
    void visit(std::string_view name, Vec3& value) override {
        emit(name, Json::array({value.x, value.y, value.z}));
    }
    void visit(std::string_view name, Color& value) override {
        emit(name, Json::array({value.r, value.g, value.b, value.a}));
    }
    // Writes the four-number key form, which as_curve() reads back with its tangents; the shorter
    // {"keys": ...} form carries no tangents and is accepted only as input.
    void visit(std::string_view name, Curve& value) override {
        Json keys = Json::array();
        for (const Curve::Key& key : value.keys()) {
            keys.push_back(Json::array({key.time, key.value, key.in_tangent, key.out_tangent}));
        }
        emit(name, std::move(keys));
    }
    void visit(std::string_view name, SoundClip& value) override { emit(name, value.name); }
    void visit(std::string_view name, Sprite& value) override { emit(name, value.name); }
    void visit(std::string_view name, ObjectRef& value) override {
        const SceneObject* target = value.get();
        // An unset reference and a codec without write_object both give null, which JsonReader
        // takes as "clear the reference".
        emit(name, target != nullptr && codec_.write_object ? codec_.write_object(target) : Json());
    }
    void visit(std::string_view name, HandlerArgument& value) override {
        emit(name,
             std::visit(
                 [](const auto& held) -> Json {
                     // The empty alternative has no JSON value of its own, so it is spelled null,
                     // and the reader turns null back into it. A held float stays a JSON float
                     // even when it is whole, so 2.0f does not come back as an integer.
                     if constexpr (std::is_same_v<std::decay_t<decltype(held)>, std::monostate>) {
                         return nullptr;
                     } else {
                         return held;
                     }
                 },
                 value));
    }
    void visit(std::string_view name, const EnumField& field) override {
        const std::int32_t value = field.get();
        // The value is used as an index into the names: with three names, 1 writes names[1], while
        // 7 or -1 has no name and is written as the bare number. JsonReader refuses such a number,
        // so it shows up as an error on the way back.
        if (value >= 0 && static_cast<std::size_t>(value) < field.names.size()) {
            emit(name, std::string(field.names[static_cast<std::size_t>(value)]));
        } else {
            emit(name, value);
        }
    }
    void visit(std::string_view name, const ComponentRefField& field) override {
        const Component* target = field.get();
        emit(name,
             target != nullptr && codec_.write_component ? codec_.write_component(target) : Json());
    }
    void visit(std::string_view name, const RecordField& field) override {
        // The nested writer starts as an object whatever this one is, so a record inside a list
        // becomes an object appended to the array.
        JsonWriter nested(codec_, Json::object());
        field.describe(nested);
        emit(name, nested.take());
    }
    void visit(std::string_view name, const ArrayField& field) override {
        JsonWriter nested(codec_, Json::array());
        const std::size_t size = field.size();
        for (std::size_t i = 0; i < size; ++i) {
            // The element is visited through a writer in array mode, so the name it passes is
            // dropped and the order of the calls alone gives the position.
            field.element(i, nested);
        }
        emit(name, nested.take());
    }

  private:
    void emit(std::string_view name, Json value) {
        if (out_.is_array()) {
            out_.push_back(std::move(value));
        } else {
            out_[std::string(name)] = std::move(value);
        }
    }

    const ReferenceCodec& codec_;
    Json out_;
};

// Words a JSON type for error messages. Integers are tested first because is_number() is true for
// them as well, and a message such as "expected an integer, got a number" needs the two told
// apart.
std::string kind_of(const Json& json) {
    if (json.is_number_integer()) {
        return "an integer";
    }
    if (json.is_number()) {
        return "a number";
    }
    switch (json.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "a bool";
        case Json::value_t::string:
            return "a string";
        case Json::value_t::array:
            return "an array";
        case Json::value_t::object:
            return "an object";
        default:
            return json.type_name();
    }
}

std::optional<std::int32_t> as_int32(const Json& json) {
    // The unsigned case must come first: is_number_integer() is also true for unsigned values, and
    // reading 18446744073709551615 as int64 would give -1, which would then pass the range test
    // below. Here 2147483647 is accepted and 2147483648 refused.
    if (json.is_number_unsigned()) {
        const auto value = json.get<std::uint64_t>();
        if (value <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
            return static_cast<std::int32_t>(value);
        }
        return std::nullopt;
    }
    if (json.is_number_integer()) {
        const auto value = json.get<std::int64_t>();
        if (value >= std::numeric_limits<std::int32_t>::min() &&
            value <= std::numeric_limits<std::int32_t>::max()) {
            return static_cast<std::int32_t>(value);
        }
    }
    return std::nullopt;
}

// Converting a finite double outside float's range is undefined, so such numbers are refused.
// Infinities and NaN convert exactly (copies of components carry them).
std::optional<float> as_float(const Json& json) {
    // Integers count as numbers here, so 5 reads as 5.0f. A finite 1e39 is refused below, while
    // infinity passes.
    if (!json.is_number()) {
        return std::nullopt;
    }
    const auto value = json.get<double>();
    if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max()) {
        return std::nullopt;
    }
    return static_cast<float>(value);
}

/// Reads `count` floats from a JSON array of exactly that many numbers.
template <std::size_t N>
std::optional<std::array<float, N>> as_floats(const Json& json) {
    // The length must match exactly, since the Color visitor tells [r, g, b] from [r, g, b, a] by
    // which size succeeds. One bad entry fails the whole array, so callers never see a partly
    // filled result.
    if (!json.is_array() || json.size() != N) {
        return std::nullopt;
    }
    std::array<float, N> values{};
    for (std::size_t i = 0; i < N; ++i) {
        const auto value = as_float(json[i]);
        if (!value) {
            return std::nullopt;
        }
        values[i] = *value;
    }
    return values;
}

// Accepts a plain number for a constant curve, an object for a linear one, or an array of full
// keys. Each path that returns nullopt first sets `problem`, because the Curve visitor passes that
// text on as the error message.
std::optional<Curve> as_curve(const Json& json, std::string& problem) {
    if (json.is_number()) {
        if (const auto value = as_float(json)) {
            return Curve::constant(*value);
        }
        problem = "the number is outside the float range";
        return std::nullopt;
    }
    if (json.is_object()) {
        // The size test keeps out extra members: nothing else reports unknown names inside a curve
        // object, so a misspelt neighbour of "keys" has to fail here.
        if (json.size() != 1 || !json.contains("keys") || !json["keys"].is_array()) {
            problem = "a linear curve is {\"keys\": [[time, value], ...]}";
            return std::nullopt;
        }
        std::vector<std::pair<float, float>> points;
        for (const Json& point : json["keys"]) {
            const auto pair = as_floats<2>(point);
            if (!pair) {
                problem = "each linear key is [time, value]";
                return std::nullopt;
            }
            points.emplace_back((*pair)[0], (*pair)[1]);
        }
        return Curve::linear(std::move(points));
    }
    if (json.is_array()) {
        std::vector<Curve::Key> keys;
        for (const Json& key : json) {
            const auto parts = as_floats<4>(key);
            if (!parts) {
                problem = "each key is [time, value, in_tangent, out_tangent]";
                return std::nullopt;
            }
            keys.push_back({(*parts)[0], (*parts)[1], (*parts)[2], (*parts)[3]});
        }
        return Curve(std::move(keys));
    }
    problem =
        "expected a number, {\"keys\": [[time, value], ...]} or [[time, value, in, out], ...], "
        "got " +
        kind_of(json);
    return std::nullopt;
}

/// Sets fields from a JSON object (component or record) or from one array element.
class JsonReader : public FieldsIgnoringAll {
  public:
    /// Reads the members of `object`; `path` is the dotted path of the object itself ("" at the
    /// top).
    static void read_object(const Json& object, std::string path, const ReferenceCodec& codec,
                            std::vector<FieldError>& errors,
                            const std::function<void(Fields&)>& describe,
                            std::initializer_list<std::string_view> ignored = {}) {
        // With anything but an object, describe() is not run at all: one error is added at the
        // object's own path and the fields behind it keep their values.
        if (!object.is_object()) {
            errors.push_back({path, "expected an object of fields, got " + kind_of(object)});
            return;
        }
        JsonReader reader(&object, nullptr, std::move(path), codec, errors);
        // Called only for its side effect: a member found here is marked as seen, so
        // report_unknown_members() stays quiet about it. It has to happen before that report; a
        // name that is absent does nothing.
        for (const std::string_view name : ignored) {
            reader.member(name);
        }
        describe(reader);
        // Must follow describe(), since a member counts as known only once some visit() has asked
        // for it.
        reader.report_unknown_members();
    }

  protected:
    void visit(std::string_view name, bool& value) override {
        // The visitors built on read() share one contract: return nullopt after assigning, or a
        // message without having assigned. That is why the value is written only after the check,
        // and a refused field keeps what it held.
        read(name, [&](const Json& json) -> std::optional<std::string> {
            if (!json.is_boolean()) {
                return "expected a bool, got " + kind_of(json);
            }
            value = json.get<bool>();
            return std::nullopt;
        });
    }
    void visit(std::string_view name, std::int32_t& value) override {
        read(name, [&](const Json& json) -> std::optional<std::string> {
            const auto read_value = as_int32(json);
            if (!read_value) {
                // as_int32() fails both for a wrong type and for a value that is too large, so the
                // type is asked again to choose the message: 3000000000 is out of range, 3.5 is "a
                // number".
                return json.is_number_integer() ? "the integer is outside the int32 range"
                                                : "expected an integer, got " + kind_of(json);
            }
            value = *read_value;
            return std::nullopt;
        });
    }
    void visit(std::string_view name, float& value) override {
        read(name, [&](const Json& json) -> std::optional<std::string> {
            const auto read_value = as_float(json);
            if (!read_value) {
                return json.is_number() ? "the number is outside the float range"
                                        : "expected a number, got " + kind_of(json);
            }
            value = *read_value;
            return std::nullopt;
        });
    }
    void visit(std::string_view name, std::string& value) override {
        read(name, [&](const Json& json) -> std::optional<std::string> {
            if (!json.is_string()) {
                return "expected a string, got " + kind_of(json);
            }
            value = json.get<std::string>();
            return std::nullopt;
        });
    }
    void visit(std::string_view name, Vec2& value) override {
        read(name, [&](const Json& json) -> std::optional<std::string> {
            const auto parts = as_floats<2>(json);
            if (!parts) {
                return "expected [x, y]";
            }
            value = {(*parts)[0], (*parts)[1]};
            return std::nullopt;
        });
    }
    void visit(std::string_view name, Vec3& value) override {
        read(name, [&](const Json& json) -> std::optional<std::string> {
            const auto parts = as_floats<3>(json);
            if (!parts) {
                return "expected [x, y, z]";
            }
            value = {(*parts)[0], (*parts)[1], (*parts)[2]};
            return std::nullopt;
        });
    }
    void visit(std::string_view name, Color& value) override {
        read(name, [&](const Json& json) -> std::optional<std::string> {
            // Three numbers mean an opaque colour: [1, 0, 0] is stored with alpha 1. If that size
            // does not match, the four-number form is tried before the value is refused.
            if (const auto rgb = as_floats<3>(json)) {
                value = {(*rgb)[0], (*rgb)[1], (*rgb)[2], 1.0f};
                return std::nullopt;
            }
            if (const auto rgba = as_floats<4>(json)) {
                value = {(*rgba)[0], (*rgba)[1], (*rgba)[2], (*rgba)[3]};
                return std::nullopt;
            }
            return "expected [r, g, b] or [r, g, b, a]";
        });
    }
    void visit(std::string_view name, Curve& value) override {
        read(name, [&](const Json& json) -> std::optional<std::string> {
            std::string problem;
            auto curve = as_curve(json, problem);
            if (!curve) {
                return problem;
            }
            value = std::move(*curve);
            return std::nullopt;
        });
    }
    void visit(std::string_view name, SoundClip& value) override {
        read_asset_name(name, value.name);
    }
    void visit(std::string_view name, Sprite& value) override { read_asset_name(name, value.name); }
    void visit(std::string_view name, ObjectRef& value) override {
        read(name, [&](const Json& json) -> std::optional<std::string> {
            if (json.is_null()) {
                value.reset();
                return std::nullopt;
            }
            if (!codec_.read_object) {
                return std::string("object references cannot be read here");
            }
            std::string problem;
            SceneObject* target = codec_.read_object(json, problem);
            // The callback signals failure by returning nullptr and may leave `problem` empty, so
            // a general message stands in to keep the error from being blank.
            if (target == nullptr) {
                return problem.empty() ? "the reference names nothing" : problem;
            }
            value = ObjectRef(target);
            return std::nullopt;
        });
    }
    void visit(std::string_view name, HandlerArgument& value) override {
        read(name, [&](const Json& json) -> std::optional<std::string> {
            // The JSON type picks which alternative is held. The integer test must stay ahead of
            // is_number(), which is true for integers too: 3 is held as an int32 and 3.0 as a
            // float. An integer beyond int32 is an error and does not fall back to float.
            if (json.is_null()) {
                value = std::monostate{};
            } else if (json.is_boolean()) {
                value = json.get<bool>();
            } else if (json.is_string()) {
                value = json.get<std::string>();
            } else if (json.is_number_integer()) {
                const auto whole = as_int32(json);
                if (!whole) {
                    return std::string("the integer is outside the int32 range");
                }
                value = *whole;
            } else if (json.is_number()) {
                const auto number = as_float(json);
                if (!number) {
                    return std::string("the number is outside the float range");
                }
                value = *number;
            } else {
                return "expected null, a bool, a number or a string, got " + kind_of(json);
            }
            return std::nullopt;
        });
    }
    void visit(std::string_view name, const EnumField& field) override {
        read(name, [&](const Json& json) -> std::optional<std::string> {
            if (json.is_string()) {
                const auto member = json.get<std::string>();
                // The position of the name is the enum's value, so with names A, B and C the
                // string "B" sets 1. The match is exact, including case, and the first equal name
                // wins.
                for (std::size_t i = 0; i < field.names.size(); ++i) {
                    if (field.names[i] == member) {
                        field.set(static_cast<std::int32_t>(i));
                        return std::nullopt;
                    }
                }
                return in_quotes(member) + " is not one of " + member_list(field);
            }
            // Only listed values: an enum without a fixed underlying type may not hold others.
            if (const auto value = as_int32(json);
                value && *value >= 0 && static_cast<std::size_t>(*value) < field.names.size()) {
                field.set(*value);
                return std::nullopt;
            }
            // Reached by whole numbers outside the list. The bound in the message is the number of
            // names, so three names give "0..3 (exclusive)", meaning 0, 1 or 2.
            if (json.is_number_integer()) {
                return "the value is not one of 0.." + std::to_string(field.names.size()) +
                       " (exclusive)";
            }
            return "expected a member name or its integer value, got " + kind_of(json);
        });
    }
    void visit(std::string_view name, const ComponentRefField& field) override {
        read(name, [&](const Json& json) -> std::optional<std::string> {
            if (json.is_null()) {
                field.assign(nullptr);
                return std::nullopt;
            }
            return read_component_ref(json, field);
        });
    }
    void visit(std::string_view name, const RecordField& field) override {
        if (const Json* json = member(name)) {
            // The record gets its own reader through read_object(), so its unknown members are
            // tracked apart from the parent's and reported under the longer path. A record left
            // out of the JSON is not visited.
            read_object(*json, path_of(name), codec_, errors_, field.describe);
        }
    }
    void visit(std::string_view name, const ArrayField& field) override {
        const Json* json = member(name);
        if (json == nullptr) {
            return;
        }
        const std::string path = path_of(name);
        if (!json->is_array()) {
            errors_.push_back({path, "expected an array, got " + kind_of(*json)});
            return;
        }
        // The list takes the JSON's length before any element is read, because element(i) needs
        // entry i to exist. An empty array therefore empties the list, while a missing member has
        // already returned above and leaves it alone. A bad element adds an error without changing
        // the length.
        field.resize(json->size());
        for (std::size_t i = 0; i < json->size(); ++i) {
            // An element reader has no object, only the one value and its full path. For a list of
            // records at "list", a bad field "speed" in the third entry ends up reported at
            // "list[2].speed".
            JsonReader element(nullptr, &(*json)[i], path + "[" + std::to_string(i) + "]", codec_,
                               errors_);
            field.element(i, element);
        }
    }

  private:
    // Exactly one of `object` and `element` is set, and member() and path_of() branch on
    // `element`. The JSON, codec and error list are borrowed and must outlive the reader.
    JsonReader(const Json* object, const Json* element, std::string path,
               const ReferenceCodec& codec, std::vector<FieldError>& errors)
        : object_(object),
          element_(element),
          path_(std::move(path)),
          codec_(codec),
          errors_(errors) {}

    /// The JSON for field `name`, or nullptr when the file leaves it out.
    const Json* member(std::string_view name) {
        // A single element has no name, so only a visit with an empty name receives it; any other
        // name is treated as left out. This return also keeps object_, which is null here, from
        // being followed.
        if (element_ != nullptr) {
            return name.empty() ? element_ : nullptr;
        }
        // describe() mostly lists fields in the order the file writes them, so the search starts
        // one past the last member found and wraps around.
        const auto& members = object_->get_ref<const Json::object_t&>();
        const std::size_t count = members.size();
        for (std::size_t step = 0; step < count; ++step) {
            // cursor_ is at most `count` and step is below it, so one subtraction is enough to
            // wrap. With 4 members and cursor_ at 3, the positions tried are 3, 0, 1, 2.
            std::size_t at = cursor_ + step;
            if (at >= count) {
                at -= count;
            }
            // Indexing from begin() needs an object type with random-access iterators. The
            // position doubles as the key for seen_, so the JSON must not change while a reader is
            // using it.
            if (members.begin()[at].first == name) {
                seen_.mark(at);
                cursor_ = at + 1;
                return &members.begin()[at].second;
            }
        }
        return nullptr;
    }

    [[nodiscard]] std::string path_of(std::string_view name) const {
        // An element's path already ends in its index and is used as it is. Otherwise "a" and
        // field "b" give "a.b", and at the top level the name stands alone without a leading dot.
        if (element_ != nullptr) {
            return path_;
        }
        return path_.empty() ? std::string(name) : path_ + "." + std::string(name);
    }

    /// Runs `apply` on the field's JSON; a returned message becomes an error at the field's path.
    template <class Apply>
    void read(std::string_view name, Apply&& apply) {
        // A missing member is not an error: `apply` is not run and the field keeps its value.
        if (const Json* json = member(name)) {
            if (auto problem = apply(*json)) {
                errors_.push_back({path_of(name), std::move(*problem)});
            }
        }
    }

    void read_asset_name(std::string_view name, std::string& asset) {
        read(name, [&](const Json& json) -> std::optional<std::string> {
            // Null and a string are the two accepted spellings; null clears the name, just as an
            // empty string would.
            if (json.is_null()) {
                asset.clear();
            } else if (json.is_string()) {
                asset = json.get<std::string>();
            } else {
                return "expected a name or null, got " + kind_of(json);
            }
            return std::nullopt;
        });
    }

    /// A component reference may also name just an object: the first of its components the field
    /// accepts is taken.
    std::optional<std::string> read_component_ref(const Json& json,
                                                  const ComponentRefField& field) {
        std::string component_problem = "component references cannot be read here";
        if (codec_.read_component) {
            // Drops the default text, which applies only when no component reader is set; from
            // here on the message is whatever the callback reports.
            component_problem.clear();
            if (Component* target = codec_.read_component(json, component_problem)) {
                // assign() returning false means the component exists but has the wrong type. That
                // answer is final: the object lookup below is tried only when no component was
                // found.
                if (field.assign(target)) {
                    return std::nullopt;
                }
                return std::string("a ") + std::string(target->type_name()) +
                       " is not the kind of component this field takes";
            }
        }
        if (codec_.read_object) {
            std::string object_problem;
            if (SceneObject* object = codec_.read_object(json, object_problem)) {
                for (Component* candidate : object->components()) {
                    // assign() serves as both test and store, so the loop stops at the first
                    // component accepted and the order of components() decides between several
                    // that would fit.
                    if (field.assign(candidate)) {
                        return std::nullopt;
                    }
                }
                return in_quotes(object->path()) + " has no component of the kind this field takes";
            }
        }
        // The component reader's message is reported even if the object lookup failed too;
        // object_problem is dropped.
        return component_problem.empty() ? "the reference names nothing" : component_problem;
    }

    void report_unknown_members() {
        // Valid only for a reader made over an object, as it follows object_ without a check;
        // read_object() is its one caller.
        const auto& members = object_->get_ref<const Json::object_t&>();
        for (std::size_t at = 0; at < members.size(); ++at) {
            if (!seen_.has(at)) {
                errors_.push_back({path_of(members.begin()[at].first), "unknown field"});
            }
        }
    }

    /// Which members were read, by position; a component's handful fit without an allocation.
    class SeenMembers {
      public:
        void mark(std::size_t at) {
            if (at < kInline) {
                inline_ |= std::uint64_t{1} << at;
                return;
            }
            // Positions from 64 up are stored shifted down by 64: marking 70 grows rest_ to 7
            // entries and sets entry 6.
            if (rest_.size() <= at - kInline) {
                rest_.resize(at - kInline + 1, false);
            }
            rest_[at - kInline] = true;
        }
        [[nodiscard]] bool has(std::size_t at) const {
            if (at < kInline) {
                return (inline_ >> at & 1U) != 0;
            }
            // rest_ grows only as far as the highest position marked, so anything past its end was
            // never marked.
            return at - kInline < rest_.size() && rest_[at - kInline];
        }

      private:
        // Must not exceed the 64 bits of inline_, since shifting by the full width or more is
        // undefined.
        static constexpr std::size_t kInline = 64;
        std::uint64_t inline_ = 0;
        std::vector<bool> rest_;
    };

    static std::string member_list(const EnumField& field) {
        std::string list;
        for (const std::string_view name : field.names) {
            list += list.empty() ? "" : ", ";
            list += name;
        }
        return list;
    }

    const Json* object_;
    const Json* element_;
    std::string path_;
    const ReferenceCodec& codec_;
    std::vector<FieldError>& errors_;
    SeenMembers seen_;
    std::size_t cursor_ = 0;
};

Json encode_id(std::string_view kind, std::uint32_t index, std::uint32_t generation) {
    // The outer braces hold one pair of a string and a value, which the JSON library builds as an
    // object: kind "object", index 5 and generation 2 give {"object": [5, 2]}. The numbers are
    // stored unsigned, as decode_id() requires.
    return Json{{std::string(kind), Json::array({index, generation})}};
}

/// Reads {"<kind>": [index, generation]}.
std::optional<std::pair<std::uint32_t, std::uint32_t>> decode_id(const Json& json,
                                                                 std::string_view kind) {
    if (!json.is_object() || json.size() != 1) {
        return std::nullopt;
    }
    const auto it = json.find(kind);
    if (it == json.end() || !it->is_array() || it->size() != 2 || !(*it)[0].is_number_unsigned() ||
        !(*it)[1].is_number_unsigned()) {
        return std::nullopt;
    }
    const auto index = (*it)[0].get<std::uint64_t>();
    const auto generation = (*it)[1].get<std::uint64_t>();
    // Checked before the casts, because 4294967296 would otherwise wrap to 0 and name a different
    // slot.
    if (index > std::numeric_limits<std::uint32_t>::max() ||
        generation > std::numeric_limits<std::uint32_t>::max()) {
        return std::nullopt;
    }
    return std::pair{static_cast<std::uint32_t>(index), static_cast<std::uint32_t>(generation)};
}

}  // namespace

storage::Json write_fields(Component& component, const ReferenceCodec& codec) {
    JsonWriter writer(codec, Json::object());
    component.describe(writer);
    return writer.take();
}

void read_fields(Component& component, const storage::Json& json, const ReferenceCodec& codec,
                 std::vector<FieldError>& errors, std::initializer_list<std::string_view> ignored) {
    // The empty path marks the top level, so error paths begin with the field's name. New errors
    // are appended and earlier entries in `errors` stay.
    JsonReader::read_object(
        json, "", codec, errors, [&](Fields& fields) { component.describe(fields); }, ignored);
}

void copy_fields(Component& from, Component& to,
                 const std::function<ObjectId(ObjectId)>& map_object,
                 const std::function<ComponentId(ComponentId)>& map_component) {
    // Ids are resolved in the engine of `to`. The JSON holds only index and generation, and the
    // world serial is added from this engine, so `from` is expected to live in the same world.
    Engine& engine = to.object().engine();
    ReferenceCodec codec;
    codec.write_object = [](const SceneObject* object) {
        return encode_id("object", object->id().index, object->id().generation);
    };
    codec.write_component = [](const Component* component) {
        return encode_id("component", component->id().index, component->id().generation);
    };
    // The id goes through map_object before it is resolved, so the caller can point the copy at
    // another object. Null references never get here, as the reader handles null itself. An id of
    // kind "component" fails to decode here, so the object fallback in read_component_ref() finds
    // nothing and the component's own message is kept.
    codec.read_object = [&](const Json& json, std::string& error) -> SceneObject* {
        const auto id = decode_id(json, "object");
        SceneObject* target = id ? engine.resolve(map_object(
                                       ObjectId{id->first, id->second, engine.world().serial()}))
                                 : nullptr;
        if (target == nullptr) {
            error = "the referenced object is gone";
        }
        return target;
    };
    codec.read_component = [&](const Json& json, std::string& error) -> Component* {
        const auto id = decode_id(json, "component");
        Component* target = id ? engine.resolve(map_component(
                                     ComponentId{id->first, id->second, engine.world().serial()}))
                               : nullptr;
        if (target == nullptr) {
            error = "the referenced component is gone";
        }
        return target;
    };
    std::vector<FieldError> errors;
    // `from` is written out completely before the first field of `to` is set, so the copy does not
    // depend on the two being different components. The callbacks capture locals by reference and
    // are used only within this call.
    read_fields(to, write_fields(from, codec), codec, errors);
    // Only a describe() that lists things it cannot read back gets here; say so rather than copy
    // silently.
    for (const FieldError& error : errors) {
        // A field that fails is logged and keeps the value `to` had, while the others are still
        // copied; the caller gets no failure result.
        engine.logger().error("Copy of " + std::string(to.type_name()) + " on \"" +
                              to.object().path() + "\": " + error.field + ": " + error.message);
    }
}

}  // namespace sortie::engine
