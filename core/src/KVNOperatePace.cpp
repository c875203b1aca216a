// The pace of the operation thread under the service's refusals.

#include <core/KVNOperatePace.h>

#include <algorithm>

bool CKVNOperatePace::IsRefusal(const QString& code)
{
    return code == QLatin1String("4011") || code == QLatin1String("-65536");
}

CKVNOperatePace::Duration CKVNOperatePace::Interval(float seconds)
{
    return Duration(static_cast<int>(seconds * 1000));
}

CKVNOperatePace::Duration CKVNOperatePace::BackOff(int refusals, Duration interval)
{
    Duration wait = std::max(2 * interval, SHORTEST_WAIT);
    for (int refusal = 1; refusal < refusals && wait < LONGEST_WAIT; ++refusal)
        wait *= 2;
    return std::min(wait, LONGEST_WAIT);
}

QString CKVNOperatePace::Seconds(Duration wait)
{
    return QString::number(static_cast<double>(wait.count()) / 1000.0, 'g', 4);
}

CKVNOperatePace::Duration CKVNOperatePace::Pause(Duration interval) const
{
    return std::max(m_pause, interval);
}

void CKVNOperatePace::Refused(Duration interval)
{
    m_pause = std::clamp(2 * Pause(interval), SHORTEST_WAIT, LONGEST_WAIT);
}

void CKVNOperatePace::Succeeded(Duration interval)
{
    m_pause = std::max(interval, m_pause - m_pause / 8);
}
