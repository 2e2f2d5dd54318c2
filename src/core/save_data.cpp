/*
 * Turns the progress record into JSON and back by walking the one field list in SaveData::describe
 * with two visitors. to_json passes a JsonWriter that copies each field out; read_json passes a
 * JsonReader that fills the fields it finds and notes the first mismatch. Reading goes into a copy
 * that replaces the record only when no mismatch was noted, so a caller never gets a half-filled
 * record.
 */
#include "core/save_data.hpp"

#include <limits>
#include <utility>

#include "platform/engine/engine.hpp"

namespace sortie::core {

std::unique_ptr<SaveData> SaveData::Instance;

namespace {

const bool registered =
    engine::Engine::register_class_wide_reset([] { SaveData::Instance.reset(); });

// The record holds only bools, 32-bit ints and strings, so three overloads are enough. A field of
// another type needs an overload both here and in JsonReader before it can be stored.
class JsonWriter final : public engine::FieldsIgnoringAll {
  public:
    storage::Json json = storage::Json::object();

  protected:
    void visit(std::string_view name, bool& value) override { json[std::string(name)] = value; }
    void visit(std::string_view name, std::int32_t& value) override {
        json[std::string(name)] = value;
    }
    void visit(std::string_view name, std::string& value) override {
        json[std::string(name)] = value;
    }
};

class JsonReader final : public engine::FieldsIgnoringAll {
  public:
    explicit JsonReader(const storage::Json& json) : json_(json) {}

    // The first mismatch met; empty means that each member found had a usable value.
    std::string problem;

  protected:
    void visit(std::string_view name, bool& value) override {
        if (const storage::Json* member = find(name)) {
            if (member->is_boolean()) {
                value = member->get<bool>();
            } else {
                wrong_type(name, "true or false");
            }
        }
    }

    void visit(std::string_view name, std::int32_t& value) override {
        const storage::Json* member = find(name);
        if (member == nullptr) {
            return;
        }
        // is_number_integer is also true for unsigned values, so unsigned has to be asked first.
        // Read as a signed 64-bit number, 18446744073709551615 would become -1 and pass the range
        // check; here it exceeds 2147483647 and ends in wrong_type. So does 1.0, a floating-point
        // value that matches neither branch.
        if (member->is_number_unsigned()) {
            const auto number = member->get<std::uint64_t>();
            if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
                value = static_cast<std::int32_t>(number);
                return;
            }
        } else if (member->is_number_integer()) {
            const auto number = member->get<std::int64_t>();
            if (number >= std::numeric_limits<std::int32_t>::min() &&
                number <= std::numeric_limits<std::int32_t>::max()) {
                value = static_cast<std::int32_t>(number);
                return;
            }
        }
        wrong_type(name, "a whole number from -2147483648 to 2147483647");
    }

    void visit(std::string_view name, std::string& value) override {
        if (const storage::Json* member = find(name)) {
            if (member->is_string()) {
                value = member->get<std::string>();
            } else {
                wrong_type(name, "a string");
            }
        }
    }

  private:
    [[nodiscard]] const storage::Json* find(std::string_view name) const {
        const auto member = json_.find(std::string(name));
        return member != json_.end() ? &*member : nullptr;
    }

    void wrong_type(std::string_view name, std::string_view expected) {
        // Later mismatches are dropped. The at() call finds its member because callers come here
        // only after find() has succeeded.
        if (problem.empty()) {
            problem = "member \"" + std::string(name) + "\" is " +
                      describe_value(json_.at(std::string(name))) + ", expected " +
                      std::string(expected);
        }
    }

    // Structured values are named, not printed: a hostile file may nest them deeply.
    static std::string describe_value(const storage::Json& value) {
        if (value.is_structured()) {
            return value.is_array() ? "an array" : "an object";
        }
        constexpr std::size_t kShownLength = 40;
        std::string shown = value.dump();
        if (shown.size() > kShownLength) {
            // shown[cut] is the first byte left out. If it is a continuation byte, its character
            // began earlier and the cut moves back to that start: a two-byte character at offsets
            // 39 and 40 gives cut 39 and is dropped whole.
            std::size_t cut = kShownLength;
            while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0U) == 0x80U) {
                --cut;  // never split a UTF-8 sequence
            }
            shown = shown.substr(0, cut) + "...";
        }
        return shown;
    }

    const storage::Json& json_;
};

}  // namespace

// These names and their order shape the JSON text the digest is taken over. Adding, renaming or
// reordering a field changes that text, so the digests in existing save files would no longer
// match.
void SaveData::describe(engine::Fields& fields) {
    fields("Level", Level);
    fields("Level2", Level2);
    fields("level3", level3);
    fields("level4", level4);
    fields("level5", level5);
    fields("Coins", Coins);
    fields("Modes", Modes);
    fields("Locked", Locked);
    fields("hashOfSaveData", hashOfSaveData);
    fields("Notified", Notified);
}

storage::Json to_json(const SaveData& record) {
    // describe() hands out mutable references; writing through a copy keeps this honest about
    // const.
    SaveData copy = record;
    JsonWriter writer;
    copy.describe(writer);
    // A member of a local is not moved implicitly on return; without std::move the whole object
    // would be copied.
    return std::move(writer.json);
}

bool read_json(const storage::Json& json, SaveData& record, std::string& problem) {
    if (!json.is_object()) {
        problem = "the file holds " + std::string(json.type_name()) + ", not an object";
        return false;
    }
    SaveData candidate = record;
    JsonReader reader(json);
    candidate.describe(reader);
    if (!reader.problem.empty()) {
        problem = std::move(reader.problem);
        return false;
    }
    record = std::move(candidate);
    return true;
}

}  // namespace sortie::core
