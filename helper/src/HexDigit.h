#pragma once
// Reading one hexadecimal digit, for the text decoders and the digest
// parser; not part of the library's interface.

#include <QChar>

namespace helper_detail {

// The value of a hex digit of either case, -1 for anything else.
inline int HexDigitValue(QChar ch)
{
    const char16_t c = ch.unicode();
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace helper_detail
