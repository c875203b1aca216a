#pragma once
// Readable failure output for the Qt text type: GoogleTest finds PrintTo
// next to QString, in the global namespace.

#include <QString>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
