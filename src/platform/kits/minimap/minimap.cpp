/*
 * Works out which markers a minimap shows by measuring every item in the scene against the centre
 * object. The list is built afresh on each call, so a moved, disabled or unmarked item needs no
 * notice to the map.
 */
#include "platform/kits/minimap/minimap.hpp"

#include "platform/engine/engine.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/scene_object.hpp"

namespace sortie::kits {

void MinimapItem::describe(engine::Fields& fields) {
    fields("marker", marker);
    fields("color", color);
}

std::vector<Minimap::Marker> Minimap::markers() const {
    std::vector<Marker> shown;
    const engine::SceneObject* middle = center.get();
    if (middle == nullptr) {
        return shown;
    }
    const engine::Vec3 origin = middle->transform().position();
    for (const MinimapItem* item : object().engine().find_objects_of_type<MinimapItem>()) {
        if (!item->has_marker() || !item->is_active_and_enabled()) {
            continue;
        }
        const engine::Vec3 offset = item->transform().position() - origin;
        // Squares are compared to spare a root, and height is ignored. At range 50 an offset of 30
        // and 40 gives 2500, so it still shows.
        if (offset.x * offset.x + offset.z * offset.z > range * range) {
            continue;
        }
        shown.push_back({{offset.x, offset.z}, item->marker, item->color});
    }
    return shown;
}

void Minimap::describe(engine::Fields& fields) {
    fields("center", center);
    fields("range", range);
}

}  // namespace sortie::kits
