#pragma once
// The login tests' fixture: the settings tests' main window, with a forum
// simulator that answers for the service's host names under a test domain
// on the port the browser was sent to (LoginTestMain.cpp).

#include "SettingsTestSupport.h"

#include <forumsim/Records.h>

namespace login_test {

// The port every request of the browser goes to.
extern int g_proxyPort;

class LoginTest : public settings_test::SettingsTest {
protected:
    static constexpr const char* TEST_DOMAIN = "korvane.test";

    void ChangeSimulator(forumsim::SimulatorOptions& options) override;

    // Once the next login window shows the service's login form, fills it in
    // with account's name and password and sends it, as the user would;
    // before that, beforeLogin(window) runs once.
    void LogInWhenAsked(const forumsim::AccountRecord& account, std::function<void(QWidget*)> beforeLogin = {});
};

}  // namespace login_test
