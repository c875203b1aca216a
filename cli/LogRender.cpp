/*
 * Turns the HTML of a log entry into terminal text in one pass from left to right. RenderLogHtml
 * cuts the input into text runs and tags and hands them to a Renderer, which keeps a stack of open
 * font colours and one of open links, so that a closing tag can restore the outer colour or print
 * the link's target. Tags other than br, font and a are dropped, while the text between them
 * stays.
 */
#include "LogRender.h"

#include "TerminalText.h"

#include <helper/Encoding.h>

#include <QRegularExpression>

#include <vector>

namespace {

const QString RESET = QStringLiteral("\033[0m");

// An unknown or missing colour gives an empty string, which PushColour takes as no change of
// colour.
QString ColourCode(const QString& name)
{
    static const struct {
        const char* name;
        const char* code;
    } COLOURS[] = {
        {"red", "\033[31m"}, {"green", "\033[32m"}, {"blue", "\033[34m"},
        {"orange", "\033[33m"}, {"gray", "\033[90m"}, {"grey", "\033[90m"},
    };
    for (const auto& colour : COLOURS) {
        if (name.compare(QLatin1String(colour.name), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(colour.code);
    }
    return {};
}

// The value of an attribute in a start tag, quoted or not.
QString Attribute(const QString& tag, const QString& name)
{
    const QRegularExpression pattern(QStringLiteral("\\b") + name +
                                         QStringLiteral("\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"),
                                     QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(tag);
    if (!match.hasMatch())
        return {};
    // One group for each way of quoting. Testing the start, not the text, lets an empty value such
    // as color="" count as found.
    for (int group = 1; group <= 3; ++group) {
        if (match.capturedStart(group) >= 0)
            return HTMLUnescape(match.captured(group));
    }
    return {};
}

QString TagName(const QString& tag)
{
    // Takes opening and closing tags alike, so "</FONT>" gives "font"; a comment such as "<!--"
    // gives an empty name and is ignored.
    static const QRegularExpression NAME(QStringLiteral("^</?\\s*([A-Za-z0-9]+)"));
    return NAME.match(tag).captured(1).toLower();
}

class Renderer {
public:
    explicit Renderer(bool colours) : m_colours(colours) {}

    // Entities are resolved first, so that TerminalSafe also sees characters that were written as
    // entities.
    void Text(const QString& text) { m_out += TerminalSafe(HTMLUnescape(text)); }

    void Tag(const QString& tag)
    {
        const bool closing = tag.startsWith(QLatin1String("</"));
        const QString name = TagName(tag);
        if (name == QLatin1String("br")) {
            m_out += QLatin1Char('\n');
        } else if (name == QLatin1String("font")) {
            closing ? PopColour() : PushColour(ColourCode(Attribute(tag, QStringLiteral("color"))));
        } else if (name == QLatin1String("a")) {
            if (closing) {
                if (!m_links.empty()) {
                    if (!m_links.back().isEmpty())
                        m_out += Dim(QStringLiteral(" [") + m_links.back() + QLatin1Char(']'));
                    m_links.pop_back();
                }
            } else {
                // Pushed even without an href, so that each closing tag takes off the entry of its
                // own link.
                m_links.push_back(Attribute(tag, QStringLiteral("href")));
            }
        }
    }

    QString Result()
    {
        // Closes font tags left open, so their colour does not run on into later output.
        while (!m_colourStack.empty())
            PopColour();
        return m_out;
    }

private:
    QString Dim(const QString& text) const
    {
        // Code 22 ends only the dimming, so the font colour around the link stays; a full reset
        // would lose it.
        return m_colours ? QStringLiteral("\033[2m") + text + QStringLiteral("\033[22m") : text;
    }

    void PushColour(const QString& code)
    {
        // Empty codes are pushed too, to keep the stack in step with the closing tags.
        m_colourStack.push_back(code);
        if (m_colours && !code.isEmpty())
            m_out += code;
    }

    void PopColour()
    {
        // A closing tag without an opening one is ignored.
        if (m_colourStack.empty())
            return;
        m_colourStack.pop_back();
        if (!m_colours)
            return;
        // Back to the colour of the enclosing element.
        QString outer;
        // The last non-empty code wins: when blue closes inside red, the reset is followed by red
        // again.
        for (const QString& code : m_colourStack) {
            if (!code.isEmpty())
                outer = code;
        }
        m_out += RESET + outer;
    }

    const bool m_colours;
    QString m_out;
    std::vector<QString> m_colourStack;
    std::vector<QString> m_links;
};

}  // namespace

QString RenderLogHtml(const QString& html, bool colours)
{
    Renderer renderer(colours);
    qsizetype at = 0;
    while (at < html.size()) {
        const qsizetype open = html.indexOf(QLatin1Char('<'), at);
        // A "<" that no ">" follows is not a tag; close stays negative and the rest is shown as
        // text. For "a<br>b", open is 1 and close is 4, and reading goes on at 5.
        const qsizetype close = open < 0 ? -1 : html.indexOf(QLatin1Char('>'), open);
        if (close < 0) {
            renderer.Text(html.mid(at));
            break;
        }
        renderer.Text(html.mid(at, open - at));
        renderer.Tag(html.mid(open, close - open + 1));
        at = close + 1;
    }
    return renderer.Result();
}

QString Highlight(const QString& text, bool colours)
{
    // Code 27 ends only the reverse video, leaving other attributes as they were.
    return colours ? QStringLiteral("\033[7m") + text + QStringLiteral("\033[27m")
                   : QStringLiteral("«") + text + QStringLiteral("»");
}
