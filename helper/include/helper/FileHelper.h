#pragma once
// One-call text file writer and folder creation.

#include <QString>

// Creates or truncates path and writes text with CR LF line ends in code page
// 936. The file is written whole or not at all (temporary file, then rename),
// so a reader never sees half a dump. True when it was written.
bool WriteString(const QString& text, const QString& path);
// True when the folder exists afterwards; creates parents first.
bool CreateDir(const QString& path);
