/*
 * Builds a JSON object as text: the Add overloads turn a value into JSON, and AddRaw appends it to
 * m_members, which holds no braces until Text adds them.
 */
#include "JsonText.h"

QString CJsonLine::Quoted(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar ch : text) {
        switch (ch.unicode()) {
        case '"': out += QStringLiteral("\\\""); break;
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        default:
            // Other control characters, and the two separators JavaScript
            // does not take inside a string literal.
            if (ch.unicode() < 0x20 || ch.unicode() == 0x2028 || ch.unicode() == 0x2029)
                out += QStringLiteral("\\u%1").arg(ch.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += ch;
        }
    }
    out += QLatin1Char('"');
    return out;
}

// json goes in as it stands, so it must already be valid JSON; only the name is quoted here.
CJsonLine& CJsonLine::AddRaw(const QString& name, const QString& json)
{
    if (!m_members.isEmpty())
        m_members += QLatin1Char(',');
    m_members += Quoted(name) + QLatin1Char(':') + json;
    return *this;
}

CJsonLine& CJsonLine::Add(const QString& name, const QString& value)
{
    return AddRaw(name, Quoted(value));
}

CJsonLine& CJsonLine::Add(const QString& name, int64_t value)
{
    return AddRaw(name, QString::number(value));
}

// A bare string literal as value would end up here, because pointer to bool is a built-in
// conversion; pass a QString.
CJsonLine& CJsonLine::Add(const QString& name, bool value)
{
    return AddRaw(name, value ? QStringLiteral("true") : QStringLiteral("false"));
}
