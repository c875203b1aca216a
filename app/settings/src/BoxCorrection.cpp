#include "BoxCorrection.h"

#include <base/PlanOptionLimits.h>

#include <QEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace {

class FocusLossCorrector : public QObject {
public:
    FocusLossCorrector(QLineEdit* box, std::function<QString(const QString&)> correct)
        : QObject(box), m_box(box), m_correct(std::move(correct))
    {
        box->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_box && event->type() == QEvent::FocusOut) {
            const QString corrected = m_correct(m_box->text());
            if (corrected != m_box->text())
                m_box->setText(corrected);
        }
        return false;
    }

private:
    QLineEdit* const m_box;
    const std::function<QString(const QString&)> m_correct;
};

}  // namespace

void CorrectWhenLeft(QLineEdit* box, std::function<QString(const QString&)> correct)
{
    new FocusLossCorrector(box, std::move(correct));
}

void AcceptDigitsOnly(QLineEdit* box)
{
    box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), box));
}

void CorrectIntegerWhenLeft(QLineEdit* box, const OptionLimit<int>& limit)
{
    CorrectWhenLeft(box, [limit](const QString& text) {
        return limit.Accepts(ReadBoxInteger(text)) ? text : QString::number(limit.replacement);
    });
}

void CorrectDecimalWhenLeft(QLineEdit* box, const OptionLimit<float>& limit)
{
    CorrectWhenLeft(box, [limit](const QString& text) {
        return limit.Accepts(ReadBoxDecimal(text)) ? text : FormatBoxDecimal(limit.replacement);
    });
}
