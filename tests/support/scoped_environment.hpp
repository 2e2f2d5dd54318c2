#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace sortie::testing {

/// Sets an environment variable for one test and puts the old value back.
class ScopedEnvironment {
  public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        ::setenv(name, value, 1);
    }
    ~ScopedEnvironment() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

/// With a display named and no session bus, the video start-up asks the message bus to launch one
/// through that display, and the launcher can wait for ever when several start at once. A test
/// that names a display needs no bus, so it points the game at one that is not there.
class NoSessionBus {
  public:
    NoSessionBus() = default;

  private:
    ScopedEnvironment bus_{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/sortie-test-bus"};
};

}  // namespace sortie::testing
