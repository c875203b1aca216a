/*
 * Builds the settings document that tells the client which address serves each role. Hosts()
 * chooses the addresses: the base address for all roles, or names under the configured domain.
 * MakeServiceXml then writes them with the sign key, forum keyword and update addresses, one child
 * element per table row, in table order.
 */
#include "ServiceXml.h"

#include "Encoding.h"
#include "SimulatorImpl.h"

namespace forumsim {

namespace {

// Works in one pass over the input, so the ampersands it writes are not escaped again. Other bytes
// pass unchanged, which keeps multi-byte UTF-8 characters whole.
std::string XmlText(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

}  // namespace

ServiceHosts Simulator::Impl::Hosts() const {
    if (options.hostDomain.empty())
        return {base, base, base, LOOPBACK};
    return {base, "http://tieba." + options.hostDomain, "http://passport." + options.hostDomain, "." + options.hostDomain};
}

std::string MakeServiceXml(const ServiceHosts& hosts, const std::string& clientSignKey, const std::string& forumName) {
    const std::string& base = hosts.base;
    const std::pair<const char*, std::string> options[] = {
        {"WebHost", hosts.webHost},
        {"ClientHost", base},
        {"PassportHost", hosts.passportHost},
        {"PortraitHost", base},
        {"StaticHost", base},
        {"AssetHost", base},
        {"ParentDomain", hosts.parentDomain},
        {"ClientSignKey", clientSignKey},
        // The user-name page is any forum page; the client sends the keyword
        // as it stands, GBK percent-encoded.
        {"UserNameForumKeyword", PercentEncodeGbk(forumName, true)},
        {"FlashPlayerUrl", base + "/flash/install"},
        {"UpdateInfoUrl", base + UPDATE_INFO_PATH},
        {"UpdatePackageUrl", base + UPDATE_PACKAGE_PATH},
        {"MakerProfileUrl", base + "/home/main?un=korvane&ie=utf-8"},
    };
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Service>\n";
    // Element names are literals from the table and go out as they are; only the values need
    // escaping.
    for (const auto& [name, value] : options)
        xml += std::string("    <") + name + ">" + XmlText(value) + "</" + name + ">\n";
    xml += "</Service>\n";
    return xml;
}

}  // namespace forumsim
