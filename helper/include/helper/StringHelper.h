#pragma once
// Containment and whole-text tests, and the marker cutters every page reader
// uses. Positions and lengths are UTF-16 code units.

#include <helper/RegexText.h>

#include <QString>
#include <QStringList>

bool StringIncludes(const QString& str, const QString& content, bool isRegex = false, bool ignoreCase = false);
bool StringIncludes(const QString& str, const RegexText& content, int* pos = nullptr, int* length = nullptr);
bool StringMatchs(const QString& str, const QString& content, bool isRegex = false, bool ignoreCase = false);
bool StringMatchs(const QString& str, const RegexText& content);

QString GetStringBetween(const QString& src, const QString& left, const QString& right, int startIndex = 0);
QString GetStringBetween2(const QString& src, const QString& left, const QString& right, int startIndex = 0);
QString GetStringBefore(const QString& src, const QString& right, int startIndex = 0);
void SplitString(QStringList& dst, const QString& src, const QString& separator);
