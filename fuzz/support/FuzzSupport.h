#pragma once
// What every harness needs around the code it drives: no message box may
// print for each input, saved files go to a scratch folder in memory, and
// inputs become the texts the readers are handed.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

class CConfigBase;

namespace fuzz {

// Once per process, from LLVMFuzzerInitialize: silences the notifier hook
// (a bad pattern in a fuzzed plan would otherwise print a box per input)
// and makes the scratch folder, removed again at exit. The working folder
// stays: libFuzzer reads the corpus folders named relative to it after this.
void Initialize();

// The scratch folder (ends with "/"), on a memory file system where there is one.
const QString& ScratchFolder();

// The input as the HTTP client hands a UTF-8 answer to the readers.
QString Utf8Text(const uint8_t* data, size_t size);
// The input's bytes as UTF-16 code units, lone surrogates and all.
QString Utf16Text(const uint8_t* data, size_t size);

// What Save writes for config: the bytes of the saved file. Aborts when the
// save fails, since a scratch file in memory always saves.
QByteArray SavedBytes(const CConfigBase& config);

// Reports a broken property with both sides shown, then aborts, so that
// libFuzzer keeps the input as a crash.
[[noreturn]] void Fail(const char* what, const QByteArray& expected, const QByteArray& actual);

inline void ExpectEqual(const char* what, const QByteArray& expected, const QByteArray& actual)
{
    if (expected != actual)
        Fail(what, expected, actual);
}

inline void ExpectEqual(const char* what, const QString& expected, const QString& actual)
{
    if (expected != actual)
        Fail(what, expected.toUtf8(), actual.toUtf8());
}

inline void Expect(const char* what, bool holds)
{
    if (!holds)
        Fail(what, "true", "false");
}

}  // namespace fuzz
