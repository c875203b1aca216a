#pragma once
// A keyword that is either plain text or a regular expression, compiled once.

#include <QRegularExpression>
#include <QString>

#include <memory>

class RegexText {
public:
    RegexText() = default;
    RegexText(const QString& text, bool isRegex, bool ignoreCase) { Set(text, isRegex, ignoreCase); }

    // Compiles the pattern (nothing for plain text). An invalid pattern reports
    // "正则表达式错误：" + text + "\r\n" + the library's description through the
    // notifier. It keeps its text and flags, so that the user can correct it
    // and a save writes back what he wrote, but it matches nothing.
    void Set(const QString& text, bool isRegex, bool ignoreCase);

    // False for a pattern that did not compile.
    bool IsValid() const { return !isRegex || regexp != nullptr; }
    // Why the pattern did not compile: the library's description, or where
    // the rules' ECMAScript grammar refuses it (or PCRE2 could not run it with
    // the same meaning), that reason and its place in text. Empty when valid.
    QString ErrorString() const { return m_errorString; }

    bool operator==(const RegexText& other) const
    {
        return isRegex == other.isRegex && ignoreCase == other.ignoreCase && text == other.text;
    }

    // Read freely; changed only through Set. Copies share one compiled pattern,
    // which is never changed after it is built, so matching needs no lock.
    bool isRegex = false;
    bool ignoreCase = false;
    QString text;
    std::shared_ptr<const QRegularExpression> regexp;
    // The same pattern wrapped to match the whole text, for StringMatchs.
    std::shared_ptr<const QRegularExpression> wholeRegexp;
    // Lower-cased with the simple case mapping, so it keeps the length of text.
    QString lowerText;

private:
    QString m_errorString;
};
