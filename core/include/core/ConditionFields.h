#pragma once
// Reading the fields of a condition parameter through the option framework,
// so that a field follows the rules of every option: missing, unreadable or
// rejected by its check, it takes its default; legacy GBK files decode.
// Fields are written with WriteChildOption of the framework.

#include <helper/ConfigBase.h>

#include <QByteArray>

template <class T>
T ReadField(const tinyxml2::XMLElement& parent, const char* name, const T& defaultValue,
            typename COptionTBase<T>::Validator isValid = COptionTBase<T>::AcceptAll)
{
    COption<T> field(QByteArray(name), defaultValue, isValid);
    field.Read(parent);
    return std::move(field.m_value);
}
