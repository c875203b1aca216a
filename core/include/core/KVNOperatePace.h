#pragma once
// How fast the operation thread may go. The service answers operations made
// too close together with "4011" (it wants a captcha) and, under load, with
// no answer at all; sending more at the same speed only buys more refusals.
// So a refused operation waits before it is tried again, longer after each
// refusal, and the pause after every deletion grows while refusals come and
// shrinks back, never below the plan's DeleteInterval, as deletions succeed.

#include <QString>

#include <chrono>

class CKVNOperatePace {
public:
    using Duration = std::chrono::milliseconds;

    // Tries of one step of an operation (its ban, its blacklisting, its
    // deletion), the first included, before a refusal is final.
    static constexpr int MAX_ATTEMPTS = 6;
    static constexpr Duration LONGEST_WAIT = std::chrono::minutes(5);
    // A plan may delete without any pause; after a refusal an operation at
    // once would only be refused again.
    static constexpr Duration SHORTEST_WAIT = std::chrono::seconds(1);

    // "4011", and "-65536" (no answer in time).
    static bool IsRefusal(const QString& code);
    // DeleteInterval (seconds) in whole milliseconds, the fraction dropped.
    static Duration Interval(float seconds);
    // The wait before the next try of an operation refused `refusals` times:
    // twice the interval after the first refusal, doubled after each one
    // more, within SHORTEST_WAIT and LONGEST_WAIT.
    static Duration BackOff(int refusals, Duration interval);
    // "5", "0.5": a wait as the log tells it in seconds.
    static QString Seconds(Duration wait);

    // The pause after a deletion now.
    Duration Pause(Duration interval) const;
    // A refusal doubles the pause; a success takes an eighth off it.
    void Refused(Duration interval);
    void Succeeded(Duration interval);

private:
    Duration m_pause{0};
};
