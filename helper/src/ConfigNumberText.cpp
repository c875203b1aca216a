/*
 * Turns settings text into numbers and back. The CPlainText specialisations pass the two ends of
 * their view to the shared readers, and print through PrintNumber. Fractions are parsed under a
 * "C" locale made once, or by from_chars if that locale can't be had.
 */
#include "ConfigNumberText.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>

#include <locale.h>

using helper_detail::PrintNumber;
using helper_detail::ReadLeadingDouble;
using helper_detail::ReadLeadingInteger;
using option_containers::IsBlank;

namespace {

locale_t ClassicLocale()
{
    // Made on first use and kept until the process ends; null on failure, which the caller checks.
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return classic;
}

}   // namespace

double helper_detail::ReadLeadingDouble(const char* text, const char* end)
{
    const size_t length = size_t(end - text);
    char small[64];
    std::string large;
    const char* terminated = small;
    // strtod_l needs a terminating NUL, which the range doesn't promise. Up to 63 characters are
    // copied to the stack, longer text to the heap.
    if (length < sizeof small) {
        std::memcpy(small, text, length);
        small[length] = '\0';
    } else {
        large.assign(text, length);
        terminated = large.c_str();
    }
    if (const locale_t classic = ClassicLocale())
        return strtod_l(terminated, nullptr, classic);
    double value = 0;
    while (IsBlank(*terminated))
        ++terminated;
    // from_chars takes no leading plus, so "+2.5" is read from the 2; without digits value stays
    // 0.
    std::from_chars(terminated + (*terminated == '+' ? 1 : 0), terminated + std::strlen(terminated), value);
    return value;
}

namespace option_containers {

int CPlainText<int>::Read(std::string_view text, bool)
{
    // Saturates: "99999999999" gives 2147483647 for a 32-bit int.
    return ReadLeadingInteger<int>(text.data(), text.data() + text.size());
}

void CPlainText<int>::Print(const int& value, std::string& text)
{
    PrintNumber(value, text);
}

int64_t CPlainText<int64_t>::Read(std::string_view text, bool)
{
    return ReadLeadingInteger<int64_t>(text.data(), text.data() + text.size());
}

void CPlainText<int64_t>::Print(const int64_t& value, std::string& text)
{
    PrintNumber(value, text);
}

float CPlainText<float>::Read(std::string_view text, bool)
{
    return float(ReadLeadingDouble(text.data(), text.data() + text.size()));
}

void CPlainText<float>::Print(const float& value, std::string& text)
{
    PrintNumber(value, text);
}

double CPlainText<double>::Read(std::string_view text, bool)
{
    return ReadLeadingDouble(text.data(), text.data() + text.size());
}

void CPlainText<double>::Print(const double& value, std::string& text)
{
    // Six decimals are kept: 2.5 becomes "2.500000", and 0.0000001 becomes "0.000000", which reads
    // back as 0.
    PrintNumber(value, text);
}

}   // namespace option_containers
