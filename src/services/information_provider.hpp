#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/component.hpp"

namespace sortie::services {

/// The main menu's three outward links: rate the game, more games, privacy policy.
class InformationProvider : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "InformationProvider";
    static constexpr std::string_view kStoreLinkPrefix = "market://details?id=";

    std::string iOSAppID;
    std::string androidMoreFunLink;
    std::string iOSMoreFunLink;
    std::string androidPrivacyPolicyLink;
    std::string iOSPrivacyPolicyLink;

    /// Unset until a provider has been created; an open before that does nothing.
    static std::optional<std::string> rateUsLink;
    static std::optional<std::string> moreFunLink;
    static std::optional<std::string> privacyPolicyLink;

    static void OpenRateUs();
    static void OpenMoreFun();
    static void OpenPrivacyPolicy();

    void describe(engine::Fields& fields) override;

  protected:
    void on_create() override;
};

}  // namespace sortie::services
