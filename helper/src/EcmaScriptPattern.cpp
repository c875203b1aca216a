#include "EcmaScriptPattern.h"

#include "HexDigit.h"

#include <QHash>

#include <algorithm>

#include <vector>

namespace helper_detail {

namespace {

// ECMAScript's \s, WhiteSpace and LineTerminator, as the items of a class.
// PCRE2 without Unicode properties knows only the ASCII ones.
QString SpaceItems()
{
    return QStringLiteral("\\t\\n\\x{b}\\f\\r\\x{20}\\x{a0}\\x{1680}\\x{2000}-\\x{200a}"
                          "\\x{2028}\\x{2029}\\x{202f}\\x{205f}\\x{3000}\\x{feff}");
}

// "." stops at every line terminator, not at LF alone.
QString AnyButLineEnd()
{
    return QStringLiteral("[^\\n\\r\\x{2028}\\x{2029}]");
}

// Deeper nesting is refused before the reader's recursion could exhaust a
// scan thread's stack; PCRE2's own limit is 250.
constexpr int MAX_NESTING = 200;
// Quantifier bounds are kept below overflow; PCRE2 refuses anything above
// 65535 itself, with its own words.
constexpr qint64 LARGEST_BOUND = 1'000'000'000;

bool IsAsciiDigit(QChar ch)
{
    return ch >= u'0' && ch <= u'9';
}

bool IsOctalDigit(QChar ch)
{
    return ch >= u'0' && ch <= u'7';
}

// One character as PCRE2 reads it literally, inside a class or outside.
// ASCII punctuation is escaped (PCRE2 takes any escaped punctuation as
// itself). Controls, spaces and invisible characters are written by number:
// a byte-order mark would not even reach PCRE2 as written.
void AppendLiteral(QString& out, char32_t c)
{
    const bool visible = QChar::isPrint(c) && !QChar::isSpace(c);
    if (c >= 0x80 && visible) {
        out += QString::fromUcs4(&c, 1);
    } else if ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) {
        out += QChar(char16_t(c));
    } else if (!visible) {
        out += QStringLiteral("\\x{") + QString::number(uint(c), 16) + QLatin1Char('}');
    } else {
        out += QLatin1Char('\\');
        out += QChar(char16_t(c));
    }
}

// What a term is, for the quantifier that may follow it.
enum class AtomKind {
    REPEATABLE,
    ASSERTION,   // ^ $ \b \B and lookbehinds: nothing to repeat
    LOOKAHEAD,   // repeatable in ECMAScript, with a meaning PCRE2 does not share
    PAIR,        // both halves of a character outside the BMP
};

// One member of a character class: a character, or a class escape given as
// PCRE2 class items.
struct ClassAtom {
    bool isCharacter = true;
    char32_t character = 0;
    QString items;
    bool nonSpace = false;   // \S, which PCRE2 cannot put into a class
};

class Translator {
public:
    explicit Translator(const QString& pattern) : m_in(pattern) {}

    TranslatedPattern Run()
    {
        // The first reading learns the groups: how many there are, their
        // names, which of them repeat. The second, which writes, needs them
        // to tell a back reference from an octal escape.
        if (!Read())
            return {QString(), m_error, m_probe};
        m_groupCount = m_opened;
        m_groupsKnown = true;
        if (!Read())
            return {QString(), m_error, m_probe};
        return {m_out, QString(), QString()};
    }

private:
    bool Read()
    {
        m_at = 0;
        m_out.clear();
        m_opened = 0;
        m_depth = 0;
        m_lookbehinds = 0;
        if (!Disjunction())
            return false;
        if (m_at < m_in.size())
            return Fail(m_at, QStringLiteral("多余的右括号"), m_out + QLatin1Char(')'));
        return true;
    }

    // probe: for a fault PCRE2 also finds, what has been written with the
    // faulty piece as written, for PCRE2's own description of it.
    bool Fail(qsizetype at, const QString& reason, const QString& probe = QString())
    {
        m_error = QStringLiteral("%1（第 %2 个字符）").arg(reason).arg(at + 1);
        m_probe = probe;
        return false;
    }

    bool AtEnd() const { return m_at >= m_in.size(); }
    QChar Peek(qsizetype ahead = 0) const
    {
        return m_at + ahead < m_in.size() ? m_in[m_at + ahead] : QChar();
    }

    bool Disjunction()
    {
        for (;;) {
            while (!AtEnd() && Peek() != u'|' && Peek() != u')') {
                if (!Term())
                    return false;
            }
            if (AtEnd() || Peek() != u'|')
                return true;
            m_out += QLatin1Char('|');
            ++m_at;
        }
    }

    bool Term()
    {
        const int groupsBefore = m_opened;
        AtomKind kind = AtomKind::REPEATABLE;
        if (!Atom(kind))
            return false;
        const qsizetype quantifierAt = m_at;
        QString quantifier;
        bool repeats = false;
        if (!Quantifier(quantifier, repeats))
            return false;
        if (quantifier.isEmpty())
            return true;
        switch (kind) {
        case AtomKind::ASSERTION:
            return Fail(quantifierAt, QStringLiteral("量词前没有可重复的内容"), m_out + quantifier);
        case AtomKind::LOOKAHEAD:
            return Fail(quantifierAt, QStringLiteral("不支持：先行断言后的量词"));
        case AtomKind::PAIR:
            // Without the u flag the quantifier would repeat the second half
            // alone.
            return Fail(quantifierAt, QStringLiteral("不支持：表情等补充平面字符后的量词，可用 (?:…) 括起来"));
        case AtomKind::REPEATABLE:
            break;
        }
        if (repeats && !m_groupsKnown) {
            // Each repetition starts with the captures inside it unset, which
            // PCRE2 does not do: back references to them are refused.
            for (int group = groupsBefore + 1; group <= m_opened; ++group)
                m_repeated[size_t(group)] = true;
        }
        m_out += quantifier;
        return true;
    }

    // {n}, {n,} or {n,m} at from; false (and nothing read) for anything else,
    // which ECMAScript takes as plain text.
    bool BracedQuantifier(qsizetype from, qsizetype& end, qint64& minimum, qint64& maximum) const
    {
        qsizetype at = from + 1;
        const auto number = [&](qint64& value) {
            const qsizetype first = at;
            value = 0;
            while (at < m_in.size() && IsAsciiDigit(m_in[at])) {
                value = std::min(LARGEST_BOUND, value * 10 + (m_in[at].unicode() - u'0'));
                ++at;
            }
            return at > first;
        };
        if (!number(minimum))
            return false;
        maximum = minimum;
        if (at < m_in.size() && m_in[at] == u',') {
            ++at;
            if (!number(maximum))
                maximum = -1;
        }
        if (at >= m_in.size() || m_in[at] != u'}')
            return false;
        end = at + 1;
        return true;
    }

    bool Quantifier(QString& quantifier, bool& repeats)
    {
        if (AtEnd())
            return true;
        const qsizetype start = m_at;
        const QChar ch = Peek();
        if (ch == u'*' || ch == u'+' || ch == u'?') {
            quantifier = ch;
            repeats = ch != u'?';
            ++m_at;
        } else if (ch == u'{') {
            qsizetype end = 0;
            qint64 minimum = 0;
            qint64 maximum = 0;
            if (!BracedQuantifier(m_at, end, minimum, maximum))
                return true;
            if (maximum >= 0 && minimum > maximum)
                return Fail(start, QStringLiteral("量词的下限大于上限"), m_out + m_in.mid(start, end - start));
            quantifier = QLatin1Char('{') + QString::number(minimum);
            if (maximum != minimum)
                quantifier += QLatin1Char(',') + (maximum >= 0 ? QString::number(maximum) : QString());
            quantifier += QLatin1Char('}');
            repeats = maximum < 0 || maximum > 1;
            m_at = end;
        } else {
            return true;
        }
        // Lazy; ECMAScript has no possessive form, so a further quantifier
        // is read as a term and refused there.
        if (Peek() == u'?') {
            quantifier += QLatin1Char('?');
            ++m_at;
        }
        return true;
    }

    bool Atom(AtomKind& kind)
    {
        const QChar ch = Peek();
        switch (ch.unicode()) {
        case u'^':
            ++m_at;
            m_out += QLatin1Char('^');
            kind = AtomKind::ASSERTION;
            return true;
        case u'$':
            // At the very end only: PCRE2's "$" also matches before a
            // final newline, and the posts' content ends in CR LF.
            ++m_at;
            m_out += QStringLiteral("\\z");
            kind = AtomKind::ASSERTION;
            return true;
        case u'.':
            ++m_at;
            m_out += AnyButLineEnd();
            return true;
        case u'(':
            return Group(kind);
        case u'[':
            return Class();
        case u'\\':
            return AtomEscape(kind);
        case u'*':
        case u'+':
        case u'?':
            return Fail(m_at, QStringLiteral("量词前没有可重复的内容"), m_out + ch);
        case u'{': {
            qsizetype end = 0;
            qint64 minimum = 0;
            qint64 maximum = 0;
            if (BracedQuantifier(m_at, end, minimum, maximum))
                return Fail(m_at, QStringLiteral("量词前没有可重复的内容"), m_out + m_in.mid(m_at, end - m_at));
            break;
        }
        default:
            break;
        }
        char32_t c = 0;
        bool pair = false;
        if (!SourceCharacter(c, pair))
            return false;
        AppendLiteral(m_out, c);
        if (pair)
            kind = AtomKind::PAIR;
        return true;
    }

    // The character at m_at as written, a pair taken together.
    bool SourceCharacter(char32_t& c, bool& pair)
    {
        const QChar ch = Peek();
        if (ch.isHighSurrogate() && Peek(1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(ch, Peek(1));
            pair = true;
            m_at += 2;
            return true;
        }
        if (ch.isSurrogate())
            return Fail(m_at, QStringLiteral("不支持：单独的代理项（半个字符）"));
        c = ch.unicode();
        ++m_at;
        return true;
    }

    bool Group(AtomKind& kind)
    {
        const qsizetype open = m_at;
        if (++m_depth > MAX_NESTING)
            return Fail(open, QStringLiteral("括号嵌套过深"));
        ++m_at;
        bool lookbehind = false;
        if (Peek() != u'?') {
            OpenGroup(QString());
            m_out += QLatin1Char('(');
        } else if (Peek(1) == u':' || Peek(1) == u'=' || Peek(1) == u'!') {
            m_out += QStringLiteral("(?") + Peek(1);
            if (Peek(1) != u':')
                kind = AtomKind::LOOKAHEAD;
            m_at += 2;
        } else if (Peek(1) == u'<' && (Peek(2) == u'=' || Peek(2) == u'!')) {
            // PCRE2 refuses a lookbehind of no fixed length itself.
            m_out += QStringLiteral("(?<") + Peek(2);
            kind = AtomKind::ASSERTION;
            lookbehind = true;
            ++m_lookbehinds;
            m_at += 3;
        } else if (Peek(1) == u'<') {
            m_at += 2;
            QString name;
            if (!GroupName(name))
                return false;
            if (!OpenGroup(name))
                return false;
            // Numbered in PCRE2 as in ECMAScript; the name is not needed,
            // and PCRE2's rules for names are narrower.
            m_out += QLatin1Char('(');
        } else {
            return Fail(open, QStringLiteral("不认识的组写法"));
        }
        if (!Disjunction())
            return false;
        if (Peek() != u')')
            return Fail(open, QStringLiteral("缺少右括号"), m_out);
        ++m_at;
        m_out += QLatin1Char(')');
        --m_depth;
        if (lookbehind)
            --m_lookbehinds;
        return true;
    }

    bool OpenGroup(const QString& name)
    {
        ++m_opened;
        if (m_groupsKnown)
            return true;
        m_repeated.resize(size_t(m_opened) + 1, false);
        if (name.isEmpty())
            return true;
        if (m_names.contains(name))
            return Fail(m_at, QStringLiteral("组名重复：") + name);
        m_names.insert(name, m_opened);
        return true;
    }

    // name> after "(?<" or "\k<"; letters, digits, "_" and "$", not
    // starting with a digit.
    bool GroupName(QString& name)
    {
        const qsizetype start = m_at;
        while (!AtEnd() && Peek() != u'>') {
            const QChar ch = Peek();
            const bool allowed = ch == u'_' || ch == u'$' || ch.isLetter() || ch == QChar(0x200C) ||
                                 ch == QChar(0x200D) || (m_at > start && (ch.isDigit() || ch.isMark()));
            if (!allowed)
                return Fail(m_at, QStringLiteral("组名无效"));
            ++m_at;
        }
        if (AtEnd() || m_at == start)
            return Fail(start, QStringLiteral("组名无效"));
        name = m_in.mid(start, m_at - start);
        ++m_at;
        return true;
    }

    bool AtomEscape(AtomKind& kind)
    {
        const qsizetype at = m_at;
        if (m_at + 1 >= m_in.size())
            return Fail(at, QStringLiteral("表达式末尾的反斜杠"), m_out + QLatin1Char('\\'));
        const QChar next = Peek(1);
        switch (next.unicode()) {
        case u'b':
        case u'B':
            m_out += QLatin1Char('\\');
            m_out += next;
            m_at += 2;
            kind = AtomKind::ASSERTION;
            return true;
        case u'd':
        case u'D':
        case u'w':
        case u'W':
            // ASCII in both, as long as PCRE2 runs without Unicode properties.
            m_out += QLatin1Char('\\');
            m_out += next;
            m_at += 2;
            return true;
        case u's':
            m_out += QLatin1Char('[') + SpaceItems() + QLatin1Char(']');
            m_at += 2;
            return true;
        case u'S':
            m_out += QStringLiteral("[^") + SpaceItems() + QLatin1Char(']');
            m_at += 2;
            return true;
        case u'k':
            // A named reference once the pattern names a group, else a k.
            if (m_groupsKnown && !m_names.isEmpty()) {
                m_at += 2;
                QString name;
                if (Peek() != u'<')
                    return Fail(at, QStringLiteral("\\k 后缺少 <组名>"));
                ++m_at;
                if (!GroupName(name))
                    return false;
                const auto found = m_names.constFind(name);
                if (found == m_names.constEnd())
                    return Fail(at, QStringLiteral("没有这个组名：") + name);
                return BackReference(at, *found);
            }
            break;
        default:
            if (next >= u'1' && next <= u'9' && m_groupsKnown) {
                // A back reference when there are that many groups; else an
                // octal escape or the digit itself.
                qsizetype end = m_at + 1;
                qint64 number = 0;
                while (end < m_in.size() && IsAsciiDigit(m_in[end])) {
                    number = std::min(LARGEST_BOUND, number * 10 + (m_in[end].unicode() - u'0'));
                    ++end;
                }
                if (number <= m_groupCount) {
                    m_at = end;
                    return BackReference(at, int(number));
                }
            }
            break;
        }
        char32_t c = 0;
        bool pair = false;
        if (!CharacterEscape(false, c, pair))
            return false;
        AppendLiteral(m_out, c);
        if (pair)
            kind = AtomKind::PAIR;
        return true;
    }

    bool BackReference(qsizetype at, int group)
    {
        if (m_lookbehinds > 0)
            return Fail(at, QStringLiteral("不支持：后行断言中的反向引用"));
        if (m_repeated[size_t(group)])
            return Fail(at, QStringLiteral("不支持：对可重复的组的反向引用"));
        // A group that has not taken part matches the empty text in
        // ECMAScript, while PCRE2 fails the reference.
        const QString number = QString::number(group);
        m_out += QStringLiteral("(?(") + number + QStringLiteral(")\\g{") + number + QStringLiteral("}|)");
        return true;
    }

    // The escape at m_at that stands for one character, read as ECMAScript
    // reads it without the u flag (with its web-compatibility rules).
    bool CharacterEscape(bool inClass, char32_t& c, bool& pair)
    {
        const qsizetype at = m_at;
        const QChar next = Peek(1);
        switch (next.unicode()) {
        case u'f':
            c = 0x0C;
            break;
        case u'n':
            c = 0x0A;
            break;
        case u'r':
            c = 0x0D;
            break;
        case u't':
            c = 0x09;
            break;
        case u'v':
            // PCRE2's \v is a class of vertical space.
            c = 0x0B;
            break;
        case u'c': {
            const QChar letter = Peek(2);
            const bool control = (letter >= u'a' && letter <= u'z') || (letter >= u'A' && letter <= u'Z') ||
                                 (inClass && (IsAsciiDigit(letter) || letter == u'_'));
            if (!control) {
                // A backslash of its own; the c is read next as itself.
                c = u'\\';
                m_at += 1;
                return true;
            }
            c = letter.unicode() % 32;
            m_at += 3;
            return true;
        }
        case u'x': {
            const int high = HexDigitValue(Peek(2));
            const int low = HexDigitValue(Peek(3));
            if (high < 0 || low < 0) {
                c = u'x';
                break;
            }
            c = char32_t(high * 16 + low);
            m_at += 4;
            return true;
        }
        case u'u':
            return UnicodeEscape(c, pair);
        case u'k':
            if (inClass && m_groupsKnown && !m_names.isEmpty())
                return Fail(at, QStringLiteral("字符类中不能写 \\k"));
            c = u'k';
            break;
        default:
            if (IsOctalDigit(next)) {
                c = LegacyOctal();
                return true;
            }
            // Any other character stands for itself: \p is a p, \a an a.
            ++m_at;
            return SourceCharacter(c, pair);
        }
        m_at += 2;
        return true;
    }

    // \0 alone is NUL; otherwise up to three octal digits, at most 0377.
    char32_t LegacyOctal()
    {
        ++m_at;
        const int first = m_in[m_at].unicode() - u'0';
        char32_t value = char32_t(first);
        ++m_at;
        if (!AtEnd() && IsOctalDigit(Peek())) {
            value = value * 8 + char32_t(Peek().unicode() - u'0');
            ++m_at;
            if (first <= 3 && !AtEnd() && IsOctalDigit(Peek())) {
                value = value * 8 + char32_t(Peek().unicode() - u'0');
                ++m_at;
            }
        }
        return value;
    }

    // Four digits make one UTF-16 unit; two units that make a pair are one
    // character. Anything else after \u is the letter u.
    bool UnicodeEscape(char32_t& c, bool& pair)
    {
        const auto unitAt = [this](qsizetype from, char16_t& unit) {
            if (from + 6 > m_in.size() || m_in[from] != u'\\' || m_in[from + 1] != u'u')
                return false;
            int value = 0;
            for (qsizetype i = from + 2; i < from + 6; ++i) {
                const int digit = HexDigitValue(m_in[i]);
                if (digit < 0)
                    return false;
                value = value * 16 + digit;
            }
            unit = char16_t(value);
            return true;
        };
        const qsizetype at = m_at;
        char16_t unit = 0;
        if (!unitAt(at, unit)) {
            c = u'u';
            m_at += 2;
            return true;
        }
        char16_t second = 0;
        if (QChar::isHighSurrogate(unit) && unitAt(at + 6, second) && QChar::isLowSurrogate(second)) {
            c = QChar::surrogateToUcs4(unit, second);
            pair = true;
            m_at += 12;
            return true;
        }
        if (QChar::isSurrogate(unit))
            return Fail(at, QStringLiteral("不支持：单独的代理项（半个字符）"));
        c = unit;
        m_at += 6;
        return true;
    }

    bool Class()
    {
        const qsizetype open = m_at;
        ++m_at;
        const bool negated = Peek() == u'^';
        if (negated)
            ++m_at;
        if (Peek() == u']') {
            // [] matches nothing and [^] any character; to PCRE2 both would
            // open a class holding "]".
            ++m_at;
            m_out += negated ? QStringLiteral("[\\x{0}-\\x{10ffff}]") : QStringLiteral("(?!)");
            return true;
        }
        QString items;
        bool nonSpace = false;
        const auto add = [&](const ClassAtom& atom) {
            if (atom.isCharacter)
                AppendLiteral(items, atom.character);
            else
                items += atom.items;
            nonSpace = nonSpace || atom.nonSpace;
        };
        for (;;) {
            if (AtEnd())
                return Fail(open, QStringLiteral("字符类缺少右方括号"),
                            m_out + (negated ? QStringLiteral("[^") : QStringLiteral("[")) + items);
            if (Peek() == u']') {
                ++m_at;
                break;
            }
            ClassAtom first;
            if (!ReadClassAtom(first))
                return false;
            if (Peek() != u'-' || Peek(1) == u']' || m_at + 1 >= m_in.size()) {
                add(first);
                continue;
            }
            const qsizetype dash = m_at;
            ++m_at;
            ClassAtom last;
            if (!ReadClassAtom(last))
                return false;
            if (first.isCharacter && last.isCharacter) {
                if (first.character > last.character) {
                    AppendLiteral(items, first.character);
                    items += QLatin1Char('-');
                    AppendLiteral(items, last.character);
                    return Fail(dash, QStringLiteral("字符类中的范围顺序颠倒"),
                                m_out + QLatin1Char('[') + items + QLatin1Char(']'));
                }
                AppendLiteral(items, first.character);
                items += QLatin1Char('-');
                AppendLiteral(items, last.character);
            } else {
                // A class escape at either end: the two and the dash itself.
                add(first);
                AppendLiteral(items, u'-');
                add(last);
            }
        }
        const QString spaces = SpaceItems();
        if (!nonSpace) {
            m_out += (negated ? QStringLiteral("[^") : QStringLiteral("[")) + items + QLatin1Char(']');
        } else if (negated) {
            // Neither a listed character nor a non-space: a space not listed.
            m_out += items.isEmpty() ? QLatin1Char('[') + spaces + QLatin1Char(']')
                                     : QStringLiteral("(?:(?![") + items + QStringLiteral("])[") + spaces +
                                           QStringLiteral("])");
        } else {
            m_out += items.isEmpty() ? QStringLiteral("[^") + spaces + QLatin1Char(']')
                                     : QStringLiteral("(?:[") + items + QStringLiteral("]|[^") + spaces +
                                           QStringLiteral("])");
        }
        return true;
    }

    bool ReadClassAtom(ClassAtom& atom)
    {
        const qsizetype at = m_at;
        bool pair = false;
        if (Peek() != u'\\') {
            if (!SourceCharacter(atom.character, pair))
                return false;
        } else {
            if (m_at + 1 >= m_in.size())
                return Fail(at, QStringLiteral("表达式末尾的反斜杠"));
            const QChar next = Peek(1);
            switch (next.unicode()) {
            case u'd':
            case u'D':
            case u'w':
            case u'W':
                atom.isCharacter = false;
                atom.items = QStringLiteral("\\") + next;
                m_at += 2;
                return true;
            case u's':
                atom.isCharacter = false;
                atom.items = SpaceItems();
                m_at += 2;
                return true;
            case u'S':
                atom.isCharacter = false;
                atom.nonSpace = true;
                m_at += 2;
                return true;
            case u'b':
                atom.character = 0x08;
                m_at += 2;
                return true;
            case u'-':
                atom.character = u'-';
                m_at += 2;
                return true;
            default:
                if (!CharacterEscape(true, atom.character, pair))
                    return false;
                break;
            }
        }
        if (pair) {
            // Without the u flag a class holds UTF-16 units: the halves of
            // an emoji, each matching half of other characters too.
            return Fail(at, QStringLiteral("不支持：字符类中的表情等补充平面字符，可改写为 (?:…|…)"));
        }
        return true;
    }

    const QString& m_in;
    qsizetype m_at = 0;
    QString m_out;
    QString m_error;
    QString m_probe;

    // Learnt by the first reading.
    bool m_groupsKnown = false;
    int m_groupCount = 0;
    QHash<QString, int> m_names;
    std::vector<bool> m_repeated = {false};

    // The reading under way.
    int m_opened = 0;
    int m_depth = 0;
    int m_lookbehinds = 0;
};

} // namespace

TranslatedPattern TranslateEcmaScriptPattern(const QString& pattern)
{
    return Translator(pattern).Run();
}

} // namespace helper_detail
