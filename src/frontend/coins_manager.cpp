/*
 * Reads the stored balance on enabling and writes it with a dollar sign, so 250 shows as "$250"; a
 * later change waits for the next enabling.
 */
#include "frontend/coins_manager.hpp"

#include <string>

#include "core/pref_keys.hpp"
#include "platform/engine/fields.hpp"
#include "platform/engine/services.hpp"

namespace sortie::frontend {

void CoinsManager::describe(engine::Fields& fields) {
    fields("coinCounterText", coinCounterText);
}

void CoinsManager::on_enable() {
    coinCounterText->text =
        "$" + std::to_string(engine::preferences().get_int(core::kCoins, core::kCoinsDefault));
}

}  // namespace sortie::frontend
