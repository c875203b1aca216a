#pragma once
// The service settings document ("service.xml", root "Service") that points
// every host role of the client at this simulator.

#include <string>

namespace forumsim {

std::string MakeServiceXml(const std::string& base, const std::string& clientSignKey, const std::string& forumName);

}  // namespace forumsim
