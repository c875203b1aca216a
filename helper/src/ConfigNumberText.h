#pragma once
// The text form of the numbers in settings files. Settings files must read
// the same whatever locale the process runs under (Qt applications adopt the
// user's), so nothing here goes through the locale-aware C functions.
// Not part of the library's interface.

#include <helper/OptionContainers.h>

#include <charconv>
#include <cstddef>
#include <limits>
#include <string>
#include <type_traits>

namespace helper_detail {

// What atoi reads: leading blanks, an optional sign, the digits up to the
// first other character, 0 without digits. Out-of-range values saturate
// instead of being undefined.
template <class Int>
Int ReadLeadingInteger(const char* text, const char* end)
{
    using option_containers::IsBlank;
    using Unsigned = std::make_unsigned_t<Int>;
    while (text != end && IsBlank(*text))
        ++text;
    const bool negative = text != end && *text == '-';
    if (text != end && (*text == '-' || *text == '+'))
        ++text;
    const Unsigned limit = Unsigned(std::numeric_limits<Int>::max()) + (negative ? 1u : 0u);
    Unsigned value = 0;
    for (; text != end && *text >= '0' && *text <= '9'; ++text) {
        const unsigned digit = unsigned(*text - '0');
        if (value > (limit - digit) / 10) {
            value = limit;
            break;
        }
        value = value * 10 + digit;
    }
    return negative ? Int(Unsigned(0) - value) : Int(value);
}

// What atof reads in the C locale: "2,5" is 2, "abc" is 0.
double ReadLeadingDouble(const char* text, const char* end);

// Room for any int64 and for "%f" of the largest double (309 digits + 7).
constexpr size_t kNumberRoom = 352;

template <class Number>
void PrintNumber(Number value, std::string& text)
{
    text.resize(kNumberRoom);
    std::to_chars_result result;
    if constexpr (std::is_floating_point_v<Number>)
        result = std::to_chars(text.data(), text.data() + text.size(), double(value), std::chars_format::fixed, 6);
    else
        result = std::to_chars(text.data(), text.data() + text.size(), value);
    text.resize(size_t(result.ptr - text.data()));
}

}   // namespace helper_detail
