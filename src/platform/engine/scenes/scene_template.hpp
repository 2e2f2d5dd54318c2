#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/component_registry.hpp"
#include "platform/engine/math.hpp"
#include "platform/storage/json.hpp"

namespace sortie::engine {

/// A scene file's objects prepared once from its parsed document, in the order a load makes them,
/// so that each load builds from this instead of walking the document's objects again. Component
/// fields are still read from the document at each load, since their references name the objects
/// that load made; the document must outlive the template.
struct SceneTemplate {
    /// A fault met while preparing, without the file's name; reported at every load, in order.
    struct Fault {
        std::string object_path;
        std::string field;
        std::string message;
    };

    /// One of an object's own settings, in the order the file gives them.
    struct Setting {
        enum class Kind { tag, active, position, rotation };
        Kind kind = Kind::tag;
        std::string tag;
        bool active = true;
        Vec3 vector{};
    };

    struct ComponentForm {
        ComponentRegistry::Kind kind;
        std::optional<bool> enabled;
        /// Its entry in the document, whose members beside "type" and "enabled" are the fields.
        const storage::Json* entry = nullptr;
    };

    /// A run of `settings` or `components`: an object's own, in the file's order.
    struct Span {
        std::uint32_t first = 0;
        std::uint32_t count = 0;
    };

    struct ObjectForm {
        /// What the made object's path() will be; its name is the last `name_size` characters.
        std::string path;
        std::uint32_t name_size = 0;
        /// Index of the parent among `objects` (always earlier), or -1 for a root.
        int parent = -1;
        /// A root of the file's "templates" rather than of its "objects".
        bool template_root = false;
        Span settings;
        Span components;

        [[nodiscard]] std::string_view name() const {
            return std::string_view(path).substr(path.size() - name_size);
        }
    };

    /// False when the document is not a scene file at all; `faults` says so, and nothing is made.
    bool is_scene = false;
    /// Parents before their children, each object followed by its subtree, "objects" before
    /// "templates": the order of creation.
    std::vector<ObjectForm> objects;
    // Every object's settings and components in one array each, in creation order, so a load
    // reads them straight through.
    std::vector<Setting> settings;
    std::vector<ComponentForm> components;
    std::vector<Fault> faults;

    [[nodiscard]] std::span<const Setting> settings_of(const ObjectForm& form) const {
        return std::span(settings).subspan(form.settings.first, form.settings.count);
    }
    [[nodiscard]] std::span<const ComponentForm> components_of(const ObjectForm& form) const {
        return std::span(components).subspan(form.components.first, form.components.count);
    }
};

/// Prepares `document` as a load of it with `registry` would walk it, every fault included.
/// Never throws for anything the document holds.
[[nodiscard]] SceneTemplate prepare_scene_template(const storage::Json& document,
                                                   const ComponentRegistry& registry);

}  // namespace sortie::engine
