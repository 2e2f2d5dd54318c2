#include "platform/storage/json.hpp"

#include <exception>
#include <unordered_set>
#include <utility>
#include <vector>

namespace sortie::storage {
namespace {

/// Builds the value from the parser's events without recursing, refusing what parse_json
/// documents as failures. Nesting is bounded by kMaxJsonDepth, so the stacks stay small.
class BoundedBuilder {
  public:
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    bool null() { return add(Json(nullptr)); }
    bool boolean(bool value) { return add(Json(value)); }
    bool number_integer(Json::number_integer_t value) { return add(Json(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return add(Json(value)); }
    bool number_float(Json::number_float_t value, const string_t& /*text*/) {
        return add(Json(value));
    }
    bool string(string_t& value) { return add(Json(std::move(value))); }
    bool binary(binary_t& value) { return add(Json::binary(std::move(value))); }

    bool start_object(std::size_t /*elements*/) {
        if (!open(Json::object())) {
            return false;
        }
        keys_.emplace_back();
        return true;
    }

    bool key(string_t& name) {
        if (!keys_.back().insert(name).second) {
            error_ = "the member \"" + shorten(name) + "\" appears twice in one object";
            return false;
        }
        key_ = std::move(name);
        return true;
    }

    bool end_object() {
        keys_.pop_back();
        open_.pop_back();
        return true;
    }

    bool start_array(std::size_t /*elements*/) { return open(Json::array()); }

    bool end_array() {
        open_.pop_back();
        return true;
    }

    bool parse_error(std::size_t /*position*/, const std::string& /*last_token*/,
                     const nlohmann::detail::exception& failure) {
        error_ = failure.what();
        return false;
    }

    [[nodiscard]] Json take_root() { return std::move(root_); }
    [[nodiscard]] std::string take_error() { return std::move(error_); }

  private:
    /// Puts `value` where the text has it: the root, the next array element or the member whose
    /// name came last. Returns where it now lives.
    Json* place(Json&& value) {
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Json& parent = *open_.back();
        if (parent.is_array()) {
            auto& elements = parent.get_ref<Json::array_t&>();
            elements.push_back(std::move(value));
            return &elements.back();
        }
        // The key set has already ruled out a duplicate, so skip ordered_map's linear search:
        // a hostile object with many members would make that quadratic.
        auto& members = parent.get_ref<Json::object_t&>();
        members.Container::emplace_back(std::move(key_), std::move(value));
        return &members.back().second;
    }

    bool add(Json&& value) {
        place(std::move(value));
        return true;
    }

    bool open(Json&& container) {
        if (open_.size() >= kMaxJsonDepth) {
            error_ = "arrays and objects are nested more than " + std::to_string(kMaxJsonDepth) +
                     " levels deep";
            return false;
        }
        // A parent's elements never move while a child is open: only the innermost open
        // container grows, so the pointers on the stack stay valid.
        open_.push_back(place(std::move(container)));
        return true;
    }

    static std::string shorten(const std::string& name) {
        constexpr std::size_t kShown = 40;
        if (name.size() <= kShown) {
            return name;
        }
        std::size_t cut = kShown;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0U) == 0x80U) {
            --cut;  // never split a UTF-8 sequence
        }
        return name.substr(0, cut) + "...";
    }

    Json root_;
    std::vector<Json*> open_;
    std::vector<std::unordered_set<std::string>> keys_;
    std::string key_;
    std::string error_;
};

}  // namespace

std::optional<Json> parse_json(std::string_view text, std::string* error) {
    const auto fail = [error](std::string reason) -> std::optional<Json> {
        if (error != nullptr) {
            *error = std::move(reason);
        }
        return std::nullopt;
    };
    // The parser takes a NUL byte for the end of its input and would never see what follows.
    // No valid JSON text holds one, so refuse it wherever it is.
    if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
        return fail("a NUL byte at offset " + std::to_string(nul));
    }
    try {
        BoundedBuilder builder;
        if (!Json::sax_parse(text.begin(), text.end(), &builder, Json::input_format_t::json,
                             /*strict=*/true)) {
            return fail(builder.take_error());
        }
        return builder.take_root();
    } catch (const std::exception& e) {
        return fail(e.what());
    } catch (...) {
        return fail("unknown error while parsing JSON");
    }
}

std::string render_json(const Json& value) {
    return value.dump(4);
}

}  // namespace sortie::storage
