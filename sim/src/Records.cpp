/*
 * Turns the record enums into fixed text: roles into Chinese titles, spam, item and picture kinds
 * into lower-case English words. The switches have no default label, so a compiler that warns
 * about unhandled enumerators can point out a missing case. The results are string literals, so
 * callers may keep the pointers and must not free them.
 */
#include <forumsim/Records.h>

namespace forumsim {

const char* RoleName(Role role) {
    switch (role) {
    case Role::Chief: return "吧主";
    case Role::Junior: return "小吧主";
    case Role::VoiceEditor: return "语音小编";
    case Role::PictureEditor: return "图片小编";
    // Leaves the switch for the final return, so a user without a role gets an empty string and
    // not a null pointer.
    case Role::None: break;
    }
    return "";
}

const char* SpamKindName(SpamKind kind) {
    switch (kind) {
    case SpamKind::Keyword: return "keyword";
    case SpamKind::Regex: return "regex";
    case SpamKind::Picture: return "picture";
    case SpamKind::LowLevel: return "lowlevel";
    case SpamKind::QRCode: return "qrcode";
    case SpamKind::None: break;
    }
    return "none";
}

const char* ItemKindName(ItemKind kind) {
    switch (kind) {
    case ItemKind::Thread: return "thread";
    case ItemKind::Post: return "post";
    case ItemKind::SubPost: return "subpost";
    }
    // Reached only by a value with no case above.
    return "";
}

const char* PictureKindName(PictureKind kind) {
    switch (kind) {
    case PictureKind::SpamExact: return "exact";
    case PictureKind::SpamNear: return "near";
    case PictureKind::SpamEmbedded: return "embedded";
    case PictureKind::SpamReencoded: return "reencoded";
    case PictureKind::SpamHalf: return "half";
    case PictureKind::SpamEnlarged: return "enlarged";
    case PictureKind::SpamCropped: return "cropped";
    case PictureKind::SpamWatermarked: return "watermarked";
    case PictureKind::SpamGif: return "gif";
    case PictureKind::SpamQRCode: return "qrcode";
    case PictureKind::NearDuplicate: return "nearduplicate";
    case PictureKind::Ordinary: break;
    }
    return "ordinary";
}

}  // namespace forumsim
