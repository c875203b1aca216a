#pragma once
// The files a list page exports and imports. A path ending in ".xml"
// (any case) holds the XML form through the option framework:
//
//     <NormalList><NormalList><item><value>entry</value></item>...</NormalList></NormalList>
//     <RegList><RegList><item><value><IsRegex>1</IsRegex><IgnoreCase>0</IgnoreCase>
//         <Text>ab+c</Text></value></item>...</RegList></RegList>
//
// Any other path holds the text form: one entry per line in code page 936,
// each line ended by CR LF as a text stream of the program always wrote it,
// no header, no escaping.

#include <helper/ConfigBase.h>
#include <helper/OptionContainers.h>
#include <helper/RegexText.h>

#include <QString>

#include <optional>
#include <vector>

class CNormalListFile : public CConfigBase {
public:
    CNormalListFile();

    COption<std::vector<QString>> m_list;
};

class CRegListFile : public CConfigBase {
public:
    CRegListFile();

    COption<std::vector<RegexText>> m_list;
};

// True when the last four characters of path are ".xml", ignoring case.
bool IsXmlListPath(const QString& path);

// Writes every line followed by a line end; true when the file was written
// (an empty list gives an empty file).
bool WriteListText(const std::vector<QString>& lines, const QString& path);
// Every line in file order, empty lines included; nothing when the file
// cannot be read. A CR LF or a lone LF ends a line; a last line without a
// line end counts.
std::optional<std::vector<QString>> ReadListText(const QString& path);
