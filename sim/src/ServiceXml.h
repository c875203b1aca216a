#pragma once
// The service settings document ("service.xml", root "Service") that points
// every host role of the client at this simulator.

#include <string>

namespace forumsim {

struct ServiceHosts {
    std::string base;          // http://127.0.0.1:PORT: every other role
    std::string webHost;
    std::string passportHost;
    std::string parentDomain;  // the login cookie's domain
};

std::string MakeServiceXml(const ServiceHosts& hosts, const std::string& clientSignKey, const std::string& forumName);

}  // namespace forumsim
