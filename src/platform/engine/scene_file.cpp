/*
 * Builds a scene's objects from a JSON file and gathers what goes wrong as ContentError entries.
 * The text is read, parsed and prepared into a template; a loader then creates the objects and
 * components from it and reads component fields in a second pass. SceneFileSource keeps prepared
 * documents by scene name and reuses one while the file's write time and size stay the same,
 * whereas load_scene_file prepares afresh on each call. The prepared forms point into the parsed
 * document, so both are held together and must live until the load ends.
 */
#include "platform/engine/scene_file.hpp"

#include <array>
#include <cmath>
#include <exception>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>

#include "platform/engine/engine.hpp"
#include "platform/engine/field_json.hpp"
#include "platform/engine/scene_object.hpp"
#include "platform/engine/scenes/scene_template.hpp"
#include "platform/engine/text.hpp"
#include "platform/storage/files.hpp"
#include "platform/storage/json.hpp"

namespace sortie::engine {
namespace {

using storage::Json;

/// A reference as written in a scene file: "[@]path[:Type]".
struct ReferenceText {
    bool in_template = false;
    // Both views point into the JSON string the reference was read from and must not outlive it.
    std::string_view path;
    std::string_view type;
};

// Splits off the '@', then the type after the last colon. "@Enemy/Gun:Turret" gives the template
// path "Enemy/Gun" and type "Turret"; "Door:2/Handle" stays a bare path, since a slash follows its
// colon.
std::optional<ReferenceText> parse_reference(const Json& json, std::string& error) {
    if (!json.is_string()) {
        error = "expected an object path (or null), got a " + std::string(json.type_name());
        return std::nullopt;
    }
    // Bound by reference because the returned views point into this string; a local copy would
    // leave them dangling.
    const std::string& written = json.get_ref<const std::string&>();
    std::string_view text = written;
    ReferenceText reference;
    if (text.starts_with('@')) {
        reference.in_template = true;
        text.remove_prefix(1);
    }
    // Remembers that a colon was seen, so "Door:" is refused below instead of passing as the bare
    // path "Door".
    bool names_type = false;
    // Type names never hold '/', so a colon followed by one belongs to an object name.
    if (const auto colon = text.rfind(':');
        colon != std::string_view::npos && text.find('/', colon) == std::string_view::npos) {
        names_type = true;
        reference.type = text.substr(colon + 1);
        text = text.substr(0, colon);
    }
    reference.path = text;
    if (reference.path.empty() || (names_type && reference.type.empty())) {
        error = in_quotes(written) +
                " is not a reference: expected \"path\", \"path:Type\" or \"@Template/path\"";
        return std::nullopt;
    }
    return reference;
}

// A component already made whose fields are still unread. The path and entry are borrowed from the
// prepared scene, which has to stay alive until the fields are read.
struct PendingComponent {
    Component* component;
    std::string_view object_path;
    /// The component's entry in the document, read in place: its members beside "type" and
    /// "enabled" are the fields.
    const Json* entry;
};

/// One load of one file: creates everything first, then reads fields, so references may point
/// anywhere in the file.
class SceneFileLoader {
  public:
    // The engine and registry are kept by reference and must outlive the loader. The file name
    // only labels errors; nothing is opened here.
    SceneFileLoader(Engine& engine, std::string file, const ComponentRegistry& registry)
        : engine_(engine), file_(std::move(file)), registry_(registry) {}

    /// Makes the prepared objects, then reads their components' fields from the document.
    std::vector<ContentError> load(const SceneTemplate& prepared) {
        // Copied, not moved: a prepared scene may be kept and loaded again, and has to give the
        // same faults each time.
        for (const SceneTemplate::Fault& fault : prepared.faults) {
            report(fault.object_path, fault.field, fault.message);
        }
        // Without a scene there is nothing to create, so the faults alone are the answer.
        if (!prepared.is_scene) {
            return std::move(errors_);
        }
        // Lives until load returns, so it spans both the creation of the objects and the reading
        // of their fields.
        const Engine::ConstructionBatch batch(engine_);
        // Runs parallel to prepared.objects, because form.parent is an index into it: 0 means the
        // first object made, a negative value no parent. A parent must therefore come before its
        // children.
        std::vector<SceneObject*> made;
        made.reserve(prepared.objects.size());
        for (const SceneTemplate::ObjectForm& form : prepared.objects) {
            SceneObject* parent =
                form.parent < 0 ? nullptr : made[static_cast<std::size_t>(form.parent)];
            SceneObject& object = form.template_root ? engine_.create_template(form.name())
                                                     : engine_.create_object(form.name(), parent);
            made.push_back(&object);
            // Only parentless objects are listed, scene roots and template roots apart; find
            // reaches the others through their root.
            if (parent == nullptr) {
                (form.template_root ? templates_ : roots_).push_back(&object);
            }
            // Comes before the components, so they are added to an object that already has its
            // tag, active state and transform set.
            apply_settings(prepared.settings_of(form), object);
            for (const SceneTemplate::ComponentForm& entry : prepared.components_of(form)) {
                Component& component = registry_.add_to(object, entry.kind);
                // An entry that does not mention "enabled" leaves the component's own default
                // standing.
                if (entry.enabled) {
                    component.set_enabled(*entry.enabled);
                }
                pending_.push_back({&component, form.path, entry.entry});
            }
        }
        // Must follow the whole loop: references are looked up in roots_ and templates_, which are
        // complete only now.
        read_all_fields();
        return std::move(errors_);
    }

    // An empty path and field mean the fault concerns the file as a whole; to_string leaves empty
    // parts out.
    void report(std::string object_path, std::string field, std::string message) {
        errors_.push_back({file_, std::move(object_path), std::move(field), std::move(message)});
    }

    // For callers whose load was not reached or threw; errors reported before the exception are
    // still handed over. The list is moved out, so a loader serves one load.
    std::vector<ContentError> take_errors() { return std::move(errors_); }

  private:
    // Position and rotation share the vector member, so the kind alone tells which is meant. Both
    // are relative to the parent, and the rotation is in Euler degrees.
    static void apply_settings(std::span<const SceneTemplate::Setting> settings,
                               SceneObject& object) {
        using Kind = SceneTemplate::Setting::Kind;
        for (const SceneTemplate::Setting& setting : settings) {
            switch (setting.kind) {
                case Kind::tag:
                    object.set_tag(setting.tag);
                    break;
                case Kind::active:
                    object.set_active(setting.active);
                    break;
                case Kind::position:
                    object.transform().set_local_position(setting.vector);
                    break;
                case Kind::rotation:
                    object.transform().set_local_euler_angles(setting.vector);
                    break;
            }
        }
    }

    // Goes through the components in the order they were made. A fault in one is reported and the
    // next is still read.
    void read_all_fields() {
        const ReferenceCodec codec = make_codec();
        std::vector<FieldError> field_errors;
        for (const PendingComponent& pending : pending_) {
            // The list is reused between components; without this, one component's errors would be
            // reported again under the next one's type.
            field_errors.clear();
            const std::string_view type_name = pending.component->type_name();
            try {
                // "type" and "enabled" are named here because they belong to the entry itself and
                // are not fields of the component.
                read_fields(*pending.component, *pending.entry, codec, field_errors,
                            {"type", "enabled"});
            } catch (const std::exception& e) {
                // Stops the exception at this component. Errors collected before it was thrown are
                // still reported below.
                report(std::string(pending.object_path), std::string(type_name),
                       std::string("its fields could not be read: ") + e.what());
            }
            for (FieldError& error : field_errors) {
                // A bad "speed" on a Mover is reported as "Mover.speed"; an error that names no
                // field is reported as "Mover".
                report(std::string(pending.object_path),
                       error.field.empty() ? std::string(type_name)
                                           : std::string(type_name) + "." + error.field,
                       std::move(error.message));
            }
        }
    }

    // Matches the first path part against the root names and leaves the rest to find_child:
    // "Base/Gate/Lamp" takes the root "Base", then looks for "Gate/Lamp" under it.
    [[nodiscard]] SceneObject* find(const ReferenceText& reference, std::string& error) const {
        const std::string_view path = reference.path;
        const auto slash = path.find('/');
        const std::string_view root_name = path.substr(0, slash);
        const std::string_view rest =
            slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        // An '@' path searches templates only, any other path scene roots only. Roots may share a
        // name: one that lacks the child does not end the search, and for a bare name the first in
        // file order wins.
        for (SceneObject* root : reference.in_template ? templates_ : roots_) {
            if (root->name() != root_name) {
                continue;
            }
            if (slash == std::string_view::npos) {
                return root;
            }
            if (SceneObject* found = root->find_child(rest); found != nullptr) {
                return found;
            }
        }
        error = std::string("no object \"") + (reference.in_template ? "@" : "") +
                std::string(path) + "\" in this file";
        return nullptr;
    }

    // The two readers capture this loader, so the codec must not outlive it. The component writer
    // produces the same "path:Type" form that parse_reference splits.
    [[nodiscard]] ReferenceCodec make_codec() const {
        ReferenceCodec codec;
        codec.write_object = [](const SceneObject* object) -> Json { return object->path(); };
        codec.write_component = [](const Component* component) -> Json {
            return component->object().path() + ":" + std::string(component->type_name());
        };
        codec.read_object = [this](const Json& json, std::string& error) -> SceneObject* {
            const auto reference = parse_reference(json, error);
            if (!reference) {
                return nullptr;
            }
            // "Base:Turret" is refused here, since dropping the type would hide that the file
            // means a component.
            if (!reference->type.empty()) {
                error = "names a component where an object is expected";
                return nullptr;
            }
            return find(*reference, error);
        };
        // A bare path gives no component here; the field reader then takes the object's first
        // component of the field's type.
        codec.read_component = [this](const Json& json, std::string& error) -> Component* {
            const auto reference = parse_reference(json, error);
            if (!reference) {
                return nullptr;
            }
            // Looked up before the type is checked, so a path that matches nothing gets that error
            // even when no type was written.
            SceneObject* object = find(*reference, error);
            if (object == nullptr) {
                return nullptr;
            }
            if (reference->type.empty()) {
                error = "names an object, not a component";
                return nullptr;
            }
            Component* component = object->get_component_by_type_name(reference->type);
            if (component == nullptr) {
                error = in_quotes(object->path()) + " has no " + std::string(reference->type);
            }
            return component;
        };
        return codec;
    }

    Engine& engine_;
    std::string file_;
    const ComponentRegistry& registry_;
    std::vector<ContentError> errors_;
    std::vector<SceneObject*> roots_;
    std::vector<SceneObject*> templates_;
    // Filled while objects are created, read once by read_all_fields.
    std::vector<PendingComponent> pending_;
};

}  // namespace

// Joins the parts that are present: file "a.json", path "Base", no field and message "no tag" give
// "a.json: Base: no tag".
std::string to_string(const ContentError& error) {
    std::string text;
    for (const std::string* part : {&error.file, &error.object_path, &error.field}) {
        if (!part->empty()) {
            text += *part + ": ";
        }
    }
    return text + error.message;
}

namespace {

/// A parsed scene file with its objects prepared, which point into it.
struct PreparedScene {
    // Declared before the objects that point into it, so it is destroyed after them.
    Json document;
    SceneTemplate objects;
};

/// The file's text parsed and prepared; null, with the reason given to `loader`, when there is
/// none.
std::shared_ptr<const PreparedScene> read_scene_document(const std::filesystem::path& file,
                                                         SceneFileLoader& loader,
                                                         const ComponentRegistry& registry) {
    std::optional<std::string> text;
    // Only the size limit is handled here; other exceptions pass to the caller, which reports them
    // as "cannot be loaded".
    try {
        text = storage::read_file(file, kMaxSceneFileBytes);
    } catch (const storage::FileTooLarge&) {
        // Shifting by 20 turns bytes into whole MiB: 3145728 would be shown as 3.
        loader.report("", "",
                      "the file is larger than the " + std::to_string(kMaxSceneFileBytes >> 20) +
                          " MiB a scene file may hold; it is not read");
        return nullptr;
    }
    // Tests for no text at all; an empty string passes and is left to the parser.
    if (!text) {
        loader.report("", "", "the file does not exist");
        return nullptr;
    }
    std::string parse_error;
    std::optional<Json> document = storage::parse_json(*text, &parse_error);
    if (!document) {
        loader.report("", "", "invalid JSON: " + parse_error);
        return nullptr;
    }
    auto prepared = std::make_shared<PreparedScene>();
    // Moved to its final place before preparing, because the forms keep pointers to entries inside
    // this document.
    prepared->document = std::move(*document);
    prepared->objects = prepare_scene_template(prepared->document, registry);
    return prepared;
}

/// What tells a changed file from the one parsed before.
struct FileStamp {
    std::filesystem::file_time_type written;
    // Catches a rewrite that left the write time unchanged but altered the length; both values
    // must match for the file to count as unchanged.
    std::uintmax_t size = 0;

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// Uses the overloads that fill an error code, so a missing file gives no stamp instead of an
// exception. The cache then misses, and the read that follows finds the reason.
std::optional<FileStamp> stamp_of(const std::filesystem::path& file) {
    std::error_code error;
    const auto written = std::filesystem::last_write_time(file, error);
    if (error) {
        return std::nullopt;
    }
    const auto size = std::filesystem::file_size(file, error);
    if (error) {
        return std::nullopt;
    }
    return FileStamp{written, size};
}

}  // namespace

std::vector<ContentError> load_scene_file(Engine& engine, const std::filesystem::path& file,
                                          const ComponentRegistry& registry) {
    SceneFileLoader loader(engine, file.generic_string(), registry);
    try {
        // Held here until load returns, since the loader's pending components point into it.
        const auto prepared = read_scene_document(file, loader, registry);
        return prepared ? loader.load(prepared->objects) : loader.take_errors();
    } catch (const std::exception& e) {
        loader.report("", "", std::string("cannot be loaded: ") + e.what());
        return loader.take_errors();
    }
}

// Keeps a name to a single file inside the scene directory, as it is later joined to that path.
// "boss-2.b" and "level 1" pass; "", ".hidden", "a..b" and "ui/menu" do not.
bool is_valid_scene_name(std::string_view name) {
    if (name.empty() || name.starts_with('.') || name.find("..") != std::string_view::npos) {
        return false;
    }
    for (const char c : name) {
        // Compared by range, so the answer does not depend on the locale and bytes outside ASCII
        // are refused.
        const bool letter_or_digit =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letter_or_digit && c != '_' && c != '-' && c != '.' && c != ' ') {
            return false;
        }
    }
    return true;
}

/// The gameplay scene alone is loaded once a level; reading and parsing it each time was half of
/// a headless campaign's work, and walking its objects in the document a third of what was left.
struct SceneFileSource::ParsedFiles {
    struct Parsed {
        FileStamp stamp;
        // Shared, so a load under way keeps its document even if this entry is erased or replaced
        // meanwhile.
        std::shared_ptr<const PreparedScene> document;
    };
    // The transparent comparison lets find look up a string_view without building a string.
    std::map<std::string, Parsed, std::less<>> by_name;

    /// The document parsed before, unless the file has changed (or cannot be looked at) since.
    std::shared_ptr<const PreparedScene> find(std::string_view name,
                                              const std::optional<FileStamp>& stamp) {
        const auto kept = by_name.find(name);
        if (kept == by_name.end()) {
            return nullptr;
        }
        if (!stamp || kept->second.stamp != *stamp) {
            // Dropped at once, so an outdated document does not linger if the new read fails.
            by_name.erase(kept);
            return nullptr;
        }
        return kept->second.document;
    }

    void keep(std::string_view name, const std::optional<FileStamp>& stamp,
              std::shared_ptr<const PreparedScene> document) {
        // Without a stamp a later change could not be noticed, and a failed read leaves no
        // document; neither is kept, so the next build tries the file again.
        if (stamp && document) {
            by_name.insert_or_assign(std::string(name), Parsed{*stamp, std::move(document)});
        }
    }
};

// The cache sits behind a pointer, which lets the const build method update it.
SceneFileSource::SceneFileSource(std::filesystem::path directory, ComponentRegistry registry)
    : directory_(std::move(directory)),
      registry_(std::move(registry)),
      parsed_(std::make_shared<ParsedFiles>()) {}

// Appends the extension instead of replacing one, so "boss.v2" becomes "boss.v2.json". The name is
// not checked here; has and build do that first.
std::filesystem::path SceneFileSource::file_of(std::string_view name) const {
    return directory_ / (std::string(name) + ".json");
}

bool SceneFileSource::has(std::string_view name) const {
    if (!is_valid_scene_name(name)) {
        return false;
    }
    try {
        return storage::file_exists(file_of(name));
    } catch (const std::exception&) {
        return true;  // something is there but cannot be looked at; the load says why
    }
}

// Gives the caller no result: a bad name, an unreadable file and faulty content all end as entries
// in the engine's log.
void SceneFileSource::build(Engine& engine, std::string_view name) const {
    if (!is_valid_scene_name(name)) {
        engine.logger().error("Scene \"" + std::string(name) +
                              "\" cannot be loaded: a scene name is a plain file name");
        return;
    }
    const std::filesystem::path file = file_of(name);
    SceneFileLoader loader(engine, file.generic_string(), registry_);
    std::vector<ContentError> errors;
    try {
        // Stamped before the read: a file rewritten meanwhile is read again next time.
        const std::optional<FileStamp> stamp = stamp_of(file);
        std::shared_ptr<const PreparedScene> document = parsed_->find(name, stamp);
        if (!document) {
            document = read_scene_document(file, loader, registry_);
            // Kept before the load starts, so the parsed document stays usable even if creating
            // its objects throws. A null document is ignored by keep.
            parsed_->keep(name, stamp, document);
        }
        errors = document ? loader.load(document->objects) : loader.take_errors();
    } catch (const std::exception& e) {
        loader.report("", "", std::string("cannot be loaded: ") + e.what());
        errors = loader.take_errors();
    }
    for (const ContentError& error : errors) {
        engine.logger().error(to_string(error));
    }
}

}  // namespace sortie::engine
