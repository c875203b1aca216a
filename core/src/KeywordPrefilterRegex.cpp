#include "KeywordPrefilterRegex.h"

#include "KeywordPrefilterAutomaton.h"

namespace {

bool IsMeta(QChar ch)
{
    return QStringView(u"\\^$.|?*+()[]{}").contains(ch);
}

// Characters the automaton's lower case and a case-insensitive pattern
// treat alike.
bool CaseSafe(QChar ch)
{
    const char16_t unit = ch.unicode();
    if (unit < 0x80)
        return unit != u's' && unit != u'S';
    return unit >= 0x3000 && unit < 0xA000;
}

// Reads a pattern token by token: the literal characters, and everything
// else as a token that is required but not literal.
class PatternReader {
public:
    PatternReader(const QString& pattern, bool ignoreCase) : m_pattern(pattern), m_ignoreCase(ignoreCase) {}

    std::optional<QString> Read()
    {
        while (m_at < m_pattern.size()) {
            const QChar ch = m_pattern[m_at];
            std::optional<QChar> literal;
            if (ch == u'\\') {
                if (!ReadEscape(literal))
                    return std::nullopt;
            } else if (ch == u'[') {
                if (!SkipClass())
                    return std::nullopt;
            } else if (ch == u'(') {
                if (!SkipGroup())
                    return std::nullopt;
            } else if (ch == u'|' || ch == u')' || ch == u']' || ch == u'{' || ch == u'}' || ch == u'*' ||
                       ch == u'+' || ch == u'?') {
                // An alternative, or something out of place: not followed.
                return std::nullopt;
            } else {
                ++m_at;
                if (ch != u'.' && ch != u'^' && ch != u'$')
                    literal = ch;
            }
            int minimum = 1;
            bool repeated = false;
            if (!ReadQuantifier(minimum, repeated))
                return std::nullopt;
            // Halves of pairs are left out, and so is U+FFFD: a pattern is
            // run over text whose lone halves are replaced by it.
            if (!literal || minimum == 0 || ch.isSurrogate() || *literal == QChar(QChar::ReplacementCharacter) ||
                (m_ignoreCase && !CaseSafe(*literal))) {
                EndRun();
                continue;
            }
            m_run += *literal;
            // "ab+c" matches "abbc": a repeated character ends its run.
            if (repeated)
                EndRun();
        }
        EndRun();
        if (m_longest.isEmpty())
            return std::nullopt;
        return CKeywordAutomaton::LowerCase(m_longest);
    }

private:
    void EndRun()
    {
        if (m_run.size() > m_longest.size())
            m_longest = m_run;
        m_run.clear();
    }

    // \d \w \s and their complements and the assertions \b \B \A \z match
    // no fixed text; an escaped punctuation character is that character, and
    // so is \x{...} (how the rules' \u escapes and invisible characters are
    // spelt for PCRE2). Anything else (references, properties, quoting) is
    // not followed.
    bool ReadEscape(std::optional<QChar>& literal)
    {
        if (m_at + 1 >= m_pattern.size())
            return false;
        const QChar next = m_pattern[m_at + 1];
        m_at += 2;
        if (QStringView(u"dDwWsSbBAz").contains(next))
            return true;
        if (next == u'x' && m_at < m_pattern.size() && m_pattern[m_at] == u'{')
            return ReadCodePoint(literal);
        if (IsMeta(next) || next == u'/' || next == u'-' || next == u':' || next == u'<' || next == u'>') {
            literal = next;
            return true;
        }
        return false;
    }

    // The hex digits and "}" of \x{...}; a character outside the BMP is not
    // followed (the run holds UTF-16 units).
    bool ReadCodePoint(std::optional<QChar>& literal)
    {
        const qsizetype close = m_pattern.indexOf(u'}', m_at);
        if (close < 0)
            return false;
        bool ok = false;
        const uint value = QStringView(m_pattern).mid(m_at + 1, close - m_at - 1).toUInt(&ok, 16);
        m_at = close + 1;
        if (!ok || value > 0xFFFF || QChar::isSurrogate(value))
            return false;
        literal = QChar(char16_t(value));
        return true;
    }

    // "[...]": one character, not known which.
    bool SkipClass()
    {
        ++m_at;
        if (m_at < m_pattern.size() && m_pattern[m_at] == u'^')
            ++m_at;
        // A "]" first is a member, not the end.
        if (m_at < m_pattern.size() && m_pattern[m_at] == u']')
            ++m_at;
        while (m_at < m_pattern.size()) {
            const QChar ch = m_pattern[m_at];
            if (ch == u'\\') {
                m_at += 2;
            } else if (ch == u'[') {
                // POSIX classes and the like are not followed.
                return false;
            } else if (ch == u']') {
                ++m_at;
                return true;
            } else {
                ++m_at;
            }
        }
        return false;
    }

    // "(...)": plain groups only; "(?" brings options, assertions and named
    // groups, which are not followed.
    bool SkipGroup()
    {
        if (m_at + 1 < m_pattern.size() && m_pattern[m_at + 1] == u'?')
            return false;
        int depth = 0;
        while (m_at < m_pattern.size()) {
            const QChar ch = m_pattern[m_at];
            if (ch == u'\\') {
                m_at += 2;
            } else if (ch == u'[') {
                if (!SkipClass())
                    return false;
            } else {
                ++m_at;
                if (ch == u'(') {
                    if (m_at < m_pattern.size() && m_pattern[m_at] == u'?')
                        return false;
                    ++depth;
                } else if (ch == u')' && --depth == 0) {
                    return true;
                }
            }
        }
        return false;
    }

    // ?, *, +, {n}, {n,}, {n,m}, each maybe lazy or possessive.
    bool ReadQuantifier(int& minimum, bool& repeated)
    {
        if (m_at >= m_pattern.size())
            return true;
        const QChar ch = m_pattern[m_at];
        if (ch == u'?' || ch == u'*' || ch == u'+') {
            minimum = ch == u'+' ? 1 : 0;
            repeated = ch != u'?';
            ++m_at;
        } else if (ch == u'{') {
            qsizetype at = m_at + 1;
            const qsizetype digits = at;
            while (at < m_pattern.size() && m_pattern[at].isDigit() && m_pattern[at].unicode() < 0x80)
                ++at;
            if (at == digits || at >= m_pattern.size())
                return false;
            minimum = m_pattern.mid(digits, at - digits).toInt() > 0 ? 1 : 0;
            if (m_pattern[at] == u',') {
                ++at;
                while (at < m_pattern.size() && m_pattern[at].isDigit() && m_pattern[at].unicode() < 0x80)
                    ++at;
            }
            if (at >= m_pattern.size() || m_pattern[at] != u'}')
                return false;
            repeated = true;
            m_at = at + 1;
        } else {
            return true;
        }
        if (m_at < m_pattern.size() && (m_pattern[m_at] == u'?' || m_pattern[m_at] == u'+'))
            ++m_at;
        return m_at >= m_pattern.size() ||
               (m_pattern[m_at] != u'?' && m_pattern[m_at] != u'*' && m_pattern[m_at] != u'+' && m_pattern[m_at] != u'{');
    }

    const QString& m_pattern;
    const bool m_ignoreCase;
    qsizetype m_at = 0;
    QString m_run;
    QString m_longest;
};

}  // namespace

std::optional<QString> RequiredLiteral(const QString& pattern, bool ignoreCase)
{
    return PatternReader(pattern, ignoreCase).Read();
}
