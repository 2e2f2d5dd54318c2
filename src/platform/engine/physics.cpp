/*
 * Hands the collider's radius to a field visitor as "radius".
 */
#include "platform/engine/physics.hpp"

#include "platform/engine/fields.hpp"

namespace sortie::engine {

void Collider::describe(Fields& fields) {
    fields("radius", radius);
}

}  // namespace sortie::engine
