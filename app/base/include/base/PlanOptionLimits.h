#pragma once
// The ranges of the plan's numbers as the user edits them, and what takes
// the place of a number out of range. The settings window corrects a box
// with them when it loses the focus, korvane-cli refuses a value outside
// them: both programs accept exactly the same plans. (The core's validators
// decide what a loaded plan file may hold; these decide what is typed.)

#include <QString>

#include <array>
#include <limits>

template <class T>
struct OptionLimit {
    T min;
    T max;
    // What an out-of-range value becomes in the settings window.
    T replacement;

    constexpr bool Accepts(T value) const { return value >= min && value <= max; }
    constexpr T Corrected(T value) const { return Accepts(value) ? value : replacement; }
};

inline constexpr int NO_UPPER_LIMIT = std::numeric_limits<int>::max();

inline constexpr OptionLimit<int> SCAN_INTERVAL_LIMIT{0, 600, 5};
inline constexpr OptionLimit<int> SCAN_PAGE_COUNT_LIMIT{1, NO_UPPER_LIMIT, 1};
inline constexpr OptionLimit<int> THREAD_COUNT_LIMIT{1, 16, 2};
inline constexpr OptionLimit<float> DELETE_INTERVAL_LIMIT{0.0f, 60.0f, 1.5f};
// BanTrigCount and DefriendTrigCount.
inline constexpr OptionLimit<int> TRIG_COUNT_LIMIT{1, NO_UPPER_LIMIT, 1};

// The ban durations the service grants, in the order the duration box lists them.
inline constexpr std::array<int, 3> BAN_DURATIONS{1, 3, 10};
// 1 → 0, 3 → 1, 10 and any other value → 2: a stored duration the service
// would refuse shows (and is saved back) as the longest.
int BanDurationIndex(int days);
// The days of a duration box item; an index out of range gives the longest.
int BanDurationAt(int index);

// A box's integer: its leading digits (a sign allowed), none giving 0.
int ReadBoxInteger(const QString& text);
// A box's decimal number: the longest leading part that reads as one, none
// giving 0.
float ReadBoxDecimal(const QString& text);
// The deletion interval as its box shows it ("%g").
QString FormatBoxDecimal(float value);
