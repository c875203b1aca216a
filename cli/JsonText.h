#pragma once
// Writing one JSON object a line, members in the order they are added.

#include <QString>

#include <cstdint>

class CJsonLine {
public:
    CJsonLine& Add(const QString& name, const QString& value);
    CJsonLine& Add(const QString& name, int64_t value);
    CJsonLine& Add(const QString& name, bool value);
    QString Text() const { return QLatin1Char('{') + m_members + QLatin1Char('}'); }

    static QString Quoted(const QString& text);

private:
    CJsonLine& AddRaw(const QString& name, const QString& json);
    QString m_members;
};
