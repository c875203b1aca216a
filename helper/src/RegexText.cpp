#include <helper/RegexText.h>

#include "EcmaScriptPattern.h"
#include "TextMatching.h"

#include <helper/PlatformHooks.h>

namespace helper_detail {

QString LowerCaseKeepingLength(const QString& text)
{
    const qsizetype size = text.size();
    const char16_t* const data = reinterpret_cast<const char16_t*>(text.constData());
    QString lower;
    char16_t* out = nullptr;   // set on the first change: unchanged text is shared, not copied
    const auto put = [&](qsizetype at, char16_t unit) {
        if (out == nullptr) {
            lower = text;
            out = reinterpret_cast<char16_t*>(lower.data());
        }
        out[at] = unit;
    };
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = data[i];
        if (unit < 0x80) {
            if (char16_t(unit - u'A') < 26) {
                put(i, unit + (u'a' - u'A'));
            }
        } else if (unit >= 0x3000 && unit < 0xA000) {
            // CJK punctuation, kana and ideographs have no case: the bulk of
            // forum text skips the table lookup.
        } else if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(data[i + 1])) {
            const char32_t ch = QChar::surrogateToUcs4(unit, data[i + 1]);
            const char32_t lowered = QChar::toLower(ch);
            // Simple mappings never leave the plane, so the pair stays a pair.
            if (lowered != ch && QChar::requiresSurrogates(lowered)) {
                put(i, QChar::highSurrogate(lowered));
                put(i + 1, QChar::lowSurrogate(lowered));
            }
            ++i;
        } else if (!QChar::isSurrogate(unit)) {
            const char32_t lowered = QChar::toLower(char32_t(unit));
            if (lowered != unit && !QChar::requiresSurrogates(lowered)) {
                put(i, char16_t(lowered));
            }
        }
    }
    return out != nullptr ? lower : text;
}

bool CompileKeyword(QRegularExpression& regex, const QString& pattern, bool ignoreCase, bool whole, QString* error)
{
    const auto refuse = [&](const QString& description) {
        ReportRegexError(pattern, description);
        if (error != nullptr) {
            *error = description;
        }
        return false;
    };
    const TranslatedPattern translated = TranslateEcmaScriptPattern(pattern);
    if (!translated.error.isEmpty()) {
        const QRegularExpression probe(translated.probe);
        return refuse(translated.probe.isEmpty() || probe.isValid() ? translated.error : probe.errorString());
    }
    // Default options on purpose: without UseUnicodePropertiesOption \w, \d and
    // \b are ASCII-only, as the ECMAScript grammar of the rules expects.
    const QRegularExpression::PatternOptions options =
        ignoreCase ? QRegularExpression::CaseInsensitiveOption : QRegularExpression::NoPatternOption;
    regex = QRegularExpression(whole ? QRegularExpression::anchoredPattern(translated.pcre) : translated.pcre,
                               options);
    if (!regex.isValid()) {
        // The wrapped form adds nothing that could fail, so the description
        // is the one of the user's pattern.
        return refuse(regex.errorString());
    }
    return true;
}

namespace {

// PCRE refuses to search text holding a lone surrogate (a broken emoji in a
// post). Replacing each by U+FFFD keeps every offset and lets the rule run.
QString ReplaceLoneSurrogates(const QString& text)
{
    QString clean = text;
    char16_t* const data = reinterpret_cast<char16_t*>(clean.data());
    const qsizetype size = clean.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (QChar::isHighSurrogate(data[i]) && i + 1 < size && QChar::isLowSurrogate(data[i + 1])) {
            ++i;
        } else if (QChar::isSurrogate(data[i])) {
            data[i] = QChar::ReplacementCharacter;
        }
    }
    return clean;
}

bool HasLoneSurrogate(const QString& text)
{
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar ch = text[i];
        if (ch.isHighSurrogate() && i + 1 < size && text[i + 1].isLowSurrogate()) {
            ++i;
        } else if (ch.isSurrogate()) {
            return true;
        }
    }
    return false;
}

} // namespace

QRegularExpressionMatch SearchKeyword(const QRegularExpression& regex, const QString& subject,
                                      const QString& pattern)
{
    QRegularExpressionMatch match = regex.match(subject);
    if (!match.isValid() && HasLoneSurrogate(subject)) {
        match = regex.match(ReplaceLoneSurrogates(subject));
    }
    if (!match.isValid()) {
        // Qt does not pass on PCRE's own code for a failed match; these two
        // limits are the only way a compiled pattern fails on valid text.
        ReportRegexError(pattern, QStringLiteral("match limit or JIT stack limit exceeded"));
    }
    return match;
}

void ReportRegexError(const QString& pattern, const QString& description)
{
    ShowMessage(QStringLiteral("正则表达式错误：") + pattern + QStringLiteral("\r\n") + description,
                QString(), MessageIcon::Error);
}

} // namespace helper_detail

void RegexText::Set(const QString& newText, bool newIsRegex, bool newIgnoreCase)
{
    isRegex = newIsRegex;
    ignoreCase = newIgnoreCase;
    text = newText;
    lowerText = helper_detail::LowerCaseKeepingLength(newText);
    regexp.reset();
    wholeRegexp.reset();
    m_errorString.clear();
    if (!isRegex) {
        // Plain keywords are searched with indexOf; a compiled empty pattern
        // would never be used.
        return;
    }

    QRegularExpression search;
    QRegularExpression whole;
    // One box for a bad pattern: the whole-text form is compiled only once
    // the search form has.
    if (!helper_detail::CompileKeyword(search, newText, ignoreCase, false, &m_errorString)
        || !helper_detail::CompileKeyword(whole, newText, ignoreCase, true, &m_errorString)) {
        return;
    }
    // Compile and JIT now, while one thread owns the object: afterwards the
    // scan threads only read the shared patterns.
    search.optimize();
    whole.optimize();
    regexp = std::make_shared<const QRegularExpression>(std::move(search));
    wholeRegexp = std::make_shared<const QRegularExpression>(std::move(whole));
}
