/*
 * Checks links, records them as refused or opened, and passes accepted web links to launch() once
 * launching is switched on. One shared instance is made on the first call to current() and dropped
 * by the class-wide reset, which takes its records, program name and launch switch with it. A
 * reference from current() must therefore not be kept across a reset.
 */
#include "platform/device/link_opener.hpp"

#include <algorithm>
#include <cctype>
#include <memory>

#include "platform/engine/class_wide_reset.hpp"
#include "platform/engine/game_log.hpp"

namespace sortie::device {
namespace {

std::unique_ptr<LinkOpener>& running_opener() {
    static std::unique_ptr<LinkOpener> opener;
    return opener;
}

// The constant exists for its initialiser, which registers the reset during static initialisation.
const bool registered = engine::register_class_wide_reset([] { running_opener().reset(); });

bool starts_with_scheme(std::string_view link, std::string_view scheme) {
    return link.size() > scheme.size() &&
           std::equal(scheme.begin(), scheme.end(), link.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

/// The link as a log line may show it: control characters become '?'.
std::string printable(std::string_view link) {
    std::string text(link);
    std::replace_if(
        text.begin(), text.end(),
        [](char c) { return std::iscntrl(static_cast<unsigned char>(c)) != 0; }, '?');
    return text;
}

}  // namespace

LinkOpener& LinkOpener::current() {
    if (running_opener() == nullptr) {
        running_opener() = std::make_unique<LinkOpener>();
    }
    return *running_opener();
}

bool LinkOpener::is_allowed(std::string_view link) {
    // Control characters have no place in a link and could confuse the opener's own parsing.
    if (std::any_of(link.begin(), link.end(),
                    [](char c) { return std::iscntrl(static_cast<unsigned char>(c)) != 0; })) {
        return false;
    }
    return starts_with_scheme(link, "market://") || starts_with_scheme(link, "https://") ||
           starts_with_scheme(link, "http://");
}

bool LinkOpener::open(const std::string& link) {
    if (!is_allowed(link)) {
        refused_.push_back(link);
        engine::Log::warning("Link not opened: only market, https and http links are, and \"" +
                             printable(link) + "\" is none of them");
        return false;
    }
    // Recorded before any launch is tried, so opened() also holds store links and links whose
    // launch failed.
    opened_.push_back(link);
    if (!launch_enabled_) {
        return true;
    }
    if (starts_with_scheme(link, "market://")) {
        // Store links are for a phone's store app; a desktop has none to hand them to.
        engine::Log::warning("Link not opened: no store app is present here to open \"" +
                             printable(link) + "\"");
        return false;
    }
    if (!launch(link)) {
        return false;
    }
    engine::Log::info("Link opened with " + program_ + ": " + printable(link));
    return true;
}

}  // namespace sortie::device
