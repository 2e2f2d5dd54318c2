#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/engine/fields.hpp"

namespace sortie::services {

/// Banner size classes; the first three are the edge banners.
enum class BannerAdType : std::int32_t {
    BANNER = 0,
    SMARTBANNER = 1,
    ADOPTIVEBANNER = 2,
    MEDIUM_RECTANGLE = 3,
    LEADERBOARD = 4,
};

/// Any value other than TOP shows at the bottom.
enum class BannerAdPosition : std::int32_t { TOP = 0, BOTTOM = 1 };

[[nodiscard]] constexpr bool is_edge_banner(BannerAdType type) {
    return type == BannerAdType::BANNER || type == BannerAdType::SMARTBANNER ||
           type == BannerAdType::ADOPTIVEBANNER;
}

}  // namespace sortie::services

template <>
struct sortie::engine::EnumNames<sortie::services::BannerAdType> {
    static constexpr std::array<std::string_view, 5> names{
        "BANNER", "SMARTBANNER", "ADOPTIVEBANNER", "MEDIUM_RECTANGLE", "LEADERBOARD"};
};

template <>
struct sortie::engine::EnumNames<sortie::services::BannerAdPosition> {
    static constexpr std::array<std::string_view, 2> names{"TOP", "BOTTOM"};
};
