#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/component.hpp"
#include "platform/engine/handle.hpp"
#include "platform/storage/json.hpp"

namespace sortie::engine {

/// How references are written to JSON and read back: scene files use object paths, copies use ids.
struct ReferenceCodec {
    std::function<storage::Json(const SceneObject*)> write_object;
    std::function<storage::Json(const Component*)> write_component;
    /// Returns nullptr and fills `error` when the JSON names nothing that exists.
    std::function<SceneObject*(const storage::Json&, std::string& error)> read_object;
    std::function<Component*(const storage::Json&, std::string& error)> read_component;
};

/// One problem met while reading fields: the field's dotted path
/// ("Levels[2].Objectives[0].Instruction").
struct FieldError {
    std::string field;
    std::string message;
};

/// Every designer-set field of the component as a JSON object, in describe() order.
storage::Json write_fields(Component& component, const ReferenceCodec& codec);
/// Sets the fields `json` names; fields it leaves out keep their values. Unknown members, wrong
/// types and unresolved references are reported and skipped. Members named in `ignored` (a scene
/// file's "type" beside the fields) are neither read nor reported.
void read_fields(Component& component, const storage::Json& json, const ReferenceCodec& codec,
                 std::vector<FieldError>& errors,
                 std::initializer_list<std::string_view> ignored = {});

/// Copies the designer-set fields of `from` onto `to` (same type). References are passed through
/// the maps, so a copied tree's references to itself point at the copy.
void copy_fields(Component& from, Component& to,
                 const std::function<ObjectId(ObjectId)>& map_object,
                 const std::function<ComponentId(ComponentId)>& map_component);

}  // namespace sortie::engine
