/*
 * Turns a parsed scene document into flat arrays of objects, settings and components, collecting
 * faults instead of stopping at them. The walk takes the "objects" list, then "templates"; for
 * each object it appends the form, its settings and its components, then recurses into its
 * children. That order gives each object one unbroken run in the settings and components arrays. A
 * faulty member is left out while its neighbours are still read.
 */
#include "platform/engine/scenes/scene_template.hpp"

#include <array>
#include <cmath>
#include <limits>

namespace sortie::engine {
namespace {

using storage::Json;

// Object trees deeper than this are refused rather than risk the stack on a malformed file.
constexpr int kMaxDepth = 128;

// Accepts exactly three numbers. The range is tested as double, since converting a value beyond
// float's range is undefined: 1e39 is refused because float ends near 3.4e38.
std::optional<Vec3> as_vec3(const Json& json) {
    if (!json.is_array() || json.size() != 3) {
        return std::nullopt;
    }
    std::array<float, 3> parts{};
    for (std::size_t i = 0; i < 3; ++i) {
        if (!json[i].is_number()) {
            return std::nullopt;
        }
        const auto value = json[i].get<double>();
        if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) {
            return std::nullopt;
        }
        parts[i] = static_cast<float>(value);
    }
    return Vec3{parts[0], parts[1], parts[2]};
}

// Serves one document only: prepare() moves the result out, so a second call would start from a
// moved-from template.
class Preparer {
  public:
    explicit Preparer(const ComponentRegistry& registry) : registry_(registry) {}

    SceneTemplate prepare(const Json& document) {
        if (!document.is_object()) {
            fault("", "", "a scene file is a JSON object with \"objects\" and \"templates\"");
            return std::move(result_);
        }
        result_.is_scene = true;
        for (const auto& [key, value] : document.items()) {
            if (key != "objects" && key != "templates") {
                fault("", key, "unknown member");
            }
        }
        prepare_list(document, "objects", -1, "", false, 0);
        prepare_list(document, "templates", -1, "", true, 0);
        return std::move(result_);
    }

  private:
    void fault(std::string object_path, std::string field, std::string message) {
        result_.faults.push_back({std::move(object_path), std::move(field), std::move(message)});
    }

    // A missing member means an empty list, while one that is not an array is a fault. Depth is 0
    // for the two root lists and grows by one with each level of "children".
    void prepare_list(const Json& owner, const char* member, int parent,
                      const std::string& owner_path, bool templates, int depth) {
        const auto it = owner.find(member);
        if (it == owner.end()) {
            return;
        }
        if (!it->is_array()) {
            fault(owner_path, member, "expected an array of objects");
            return;
        }
        // With a limit of 128, a list at depth 128 is still read and one at 129 is refused whole.
        // The object that owns the refused list stays in the result.
        if (depth > kMaxDepth) {
            fault(owner_path, member,
                  "objects are nested more than " + std::to_string(kMaxDepth) + " deep");
            return;
        }
        for (std::size_t i = 0; i < it->size(); ++i) {
            // The place, such as children[2], identifies an entry in faults found before its name
            // is known.
            prepare_object((*it)[i], parent, owner_path,
                           std::string(member) + "[" + std::to_string(i) + "]", templates, depth);
        }
    }

    void prepare_object(const Json& form, int parent, const std::string& parent_path,
                        const std::string& place, bool templates, int depth) {
        if (!form.is_object()) {
            fault(parent_path, place, "expected an object form");
            return;
        }
        const auto name = form.find("name");
        // Without a name there is no path for the children to build on, so the whole subtree is
        // skipped.
        if (name == form.end() || !name->is_string()) {
            fault(parent_path, place, "an object needs a \"name\" string");
            return;
        }
        const std::string& object_name = name->get_ref<const std::string&>();
        const int index = static_cast<int>(result_.objects.size());
        SceneTemplate::ObjectForm& object = result_.objects.emplace_back();
        object.parent = parent;
        // Set on roots only, although the templates argument is passed down to children as well. A
        // template "Tank" with a child "Gun" gets the paths "@Tank" and "@Tank/Gun", and only the
        // first is a template root.
        object.template_root = parent < 0 && templates;
        // As SceneObject::path() puts it: a template's objects under "@".
        object.path =
            parent < 0 ? (templates ? "@" : "") + object_name
                       : result_.objects[static_cast<std::size_t>(parent)].path + "/" + object_name;
        // Lets name() cut the name off the end of the path: size 3 on "@Tank/Gun" gives "Gun".
        object.name_size = static_cast<std::uint32_t>(object_name.size());
        object.settings.first = static_cast<std::uint32_t>(result_.settings.size());
        // A copy, because adding children can reallocate the objects array and leave the reference
        // above dangling.
        const std::string path = object.path;
        // The object is kept in spite of this fault, and its members are read as usual.
        if (object_name.empty() || object_name.find_first_of("/:") != std::string::npos) {
            fault(path, "name",
                  "an object name must be non-empty, without '/' or ':', to be referenced");
        }
        using Kind = SceneTemplate::Setting::Kind;
        for (const auto& [key, value] : form.items()) {
            if (key == "tag") {
                if (value.is_string()) {
                    result_.settings.push_back({Kind::tag, value.get<std::string>(), true, {}});
                } else {
                    fault(path, key, "expected a string");
                }
            } else if (key == "active") {
                if (value.is_boolean()) {
                    result_.settings.push_back({Kind::active, {}, value.get<bool>(), {}});
                } else {
                    fault(path, key, "expected a bool");
                }
            } else if (key == "position" || key == "rotation") {
                const auto vector = as_vec3(value);
                if (!vector) {
                    fault(path, key, "expected [x, y, z]");
                } else {
                    result_.settings.push_back(
                        {key == "position" ? Kind::position : Kind::rotation, {}, true, *vector});
                }
            } else if (key != "name" && key != "components" && key != "children") {
                fault(path, key, "unknown member");
            }
        }
        // What was pushed since `first` is this object's own, since no child has been read yet.
        // With first 5 and 8 settings now, the count is 3.
        object.settings.count =
            static_cast<std::uint32_t>(result_.settings.size()) - object.settings.first;
        // Components come before the children, whose own components would otherwise be appended
        // ahead of them and break the creation order.
        prepare_components(form, index, path);
        prepare_list(form, "children", index, path, templates, depth + 1);
    }

    void prepare_components(const Json& form, int index, const std::string& path) {
        // No object is added while its own components are read, so the reference holds.
        SceneTemplate::Span& span = result_.objects[static_cast<std::size_t>(index)].components;
        span.first = static_cast<std::uint32_t>(result_.components.size());
        const auto list = form.find("components");
        if (list == form.end()) {
            return;
        }
        if (!list->is_array()) {
            fault(path, "components", "expected an array of components");
            return;
        }
        for (std::size_t i = 0; i < list->size(); ++i) {
            const Json& entry = (*list)[i];
            const auto type = entry.is_object() ? entry.find("type") : entry.end();
            // The order of the tests matters: `type` is dereferenced only after it is known not to
            // be the end iterator.
            if (!entry.is_object() || type == entry.end() || !type->is_string()) {
                fault(path, "components[" + std::to_string(i) + "]",
                      "a component is an object with a \"type\" string");
                continue;
            }
            const std::string& type_name = type->get_ref<const std::string&>();
            const ComponentRegistry::Kind kind = registry_.find(type_name);
            if (!kind) {
                fault(path, type_name, "unknown component type");
                continue;
            }
            SceneTemplate::ComponentForm component{kind, std::nullopt, &entry};
            // A missing or non-bool "enabled" leaves the optional empty, and the component is
            // added either way.
            if (const auto enabled = entry.find("enabled"); enabled != entry.end()) {
                if (enabled->is_boolean()) {
                    component.enabled = enabled->get<bool>();
                } else {
                    fault(path, type_name + ".enabled", "expected a bool");
                }
            }
            result_.components.push_back(component);
            // Only accepted entries count: three entries with an unknown type in the middle give a
            // count of 2.
            ++span.count;
        }
    }

    const ComponentRegistry& registry_;
    SceneTemplate result_;
};

}  // namespace

SceneTemplate prepare_scene_template(const Json& document, const ComponentRegistry& registry) {
    return Preparer(registry).prepare(document);
}

}  // namespace sortie::engine
