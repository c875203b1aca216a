#pragma once
// The settings pages check a number when its box loses the focus, not while
// it is typed: a half-typed value is no error yet.

#include <QString>

#include <functional>

class QLineEdit;

// Whenever box loses the focus, its text becomes correct(text) when that differs.
void CorrectWhenLeft(QLineEdit* box, std::function<QString(const QString&)> correct);
// A box that takes digits only.
void AcceptDigitsOnly(QLineEdit* box);

template <class T>
struct OptionLimit;

// An integer box (read by its leading digits) out of limit shows the limit's replacement.
void CorrectIntegerWhenLeft(QLineEdit* box, const OptionLimit<int>& limit);
// A decimal box likewise.
void CorrectDecimalWhenLeft(QLineEdit* box, const OptionLimit<float>& limit);
