/*
 * Turns the record enums into fixed strings with static lifetime, so callers need not free or copy
 * them.
 */
#include <forumsim/Records.h>

namespace forumsim {

const char* RoleName(Role role) {
    switch (role) {
    case Role::Chief: return "吧主";
    case Role::Junior: return "小吧主";
    case Role::VoiceEditor: return "语音小编";
    case Role::PictureEditor: return "图片小编";
    case Role::None: break;
    }
    // Role::None and values outside the enum end here, so the result is never null.
    return "";
}

const char* SpamKindName(SpamKind kind) {
    switch (kind) {
    case SpamKind::Keyword: return "keyword";
    case SpamKind::Regex: return "regex";
    case SpamKind::Picture: return "picture";
    case SpamKind::LowLevel: return "lowlevel";
    case SpamKind::None: break;
    }
    // Unlike a missing role, a missing spam kind has a visible name.
    return "none";
}

const char* ItemKindName(ItemKind kind) {
    switch (kind) {
    case ItemKind::Thread: return "thread";
    case ItemKind::Post: return "post";
    case ItemKind::SubPost: return "subpost";
    }
    return "";
}

}  // namespace forumsim
