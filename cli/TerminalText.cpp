/*
 * Checks each UTF-16 unit and overwrites control characters in place.
 */
#include "TerminalText.h"

namespace {

bool IsControl(char16_t unit)
{
    if (unit == u'\n' || unit == u'\t')
        return false;
    // C0 controls, then DEL and C1; ESC (0x1B) falls in the first range.
    return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F);
}

}  // namespace

QString TerminalSafe(QString text)
{
    for (QChar& ch : text) {
        if (IsControl(ch.unicode()))
            ch = QChar(QChar::ReplacementCharacter);
    }
    return text;
}
