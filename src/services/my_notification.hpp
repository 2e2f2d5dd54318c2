#pragma once

#include <string_view>

#include "platform/engine/component.hpp"

namespace sortie::services {

/// Schedules the reminder notifications once per install; the save record's `Notified` remembers
/// that it has.
class MyNotification : public engine::Component {
  public:
    static constexpr std::string_view kTypeName = "MyNotification";

    /// The thank-you note, six hours on.
    static void ScheduleNormal();
    /// The five invitations back, one to nine days on.
    static void ScheduleAdvance();

  protected:
    void on_start() override;
};

}  // namespace sortie::services
