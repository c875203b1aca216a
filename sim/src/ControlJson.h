#pragma once
// The public records as the control API writes them, and the pieces and
// settings it reads.

#include <forumsim/Records.h>
#include <forumsim/Settings.h>

#include <map>
#include <string>
#include <vector>

namespace forumsim {

std::string ToJson(const AccountRecord& r);
std::string ToJson(const UserRecord& r);
std::string ToJson(const ForumRecord& r);
std::string ToJson(const ThreadRecord& r);
std::string ToJson(const PostRecord& r);
std::string ToJson(const SubPostRecord& r);
std::string ToJson(const LabeledItem& r);
std::string ToJson(const SpamLifetime& r);
std::string ToJson(const JournalEntry& r);
std::string ToJson(const SpamProfile& r);
std::string ToJson(const FaultSettings& r);
std::string ToJson(const std::map<std::string, uint64_t>& counts);

template <typename T>
std::string ToJson(const std::vector<T>& items) {
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i) {
        if (i)
            out += ',';
        out += ToJson(items[i]);
    }
    return out + "]";
}

// Reading; throw std::invalid_argument with the reason.
// "chief", "junior", "voice", "picture", "none" or the role's Chinese name.
Role ParseRole(const std::string& text);
SpamKind ParseSpamKind(const std::string& text);
// Fields present in the JSON object replace those of faults.
void MergeFaults(const std::string& json, FaultSettings& faults);

}  // namespace forumsim
