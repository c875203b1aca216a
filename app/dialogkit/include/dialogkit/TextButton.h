#pragma once
// A text that works as a button: the hand cursor over it, a lighter colour
// while the mouse is on it, and clicked() when the left button is pressed
// and released on it. It draws no background of its own, so it sits on the
// window like a label.

#include <QColor>
#include <QLabel>

class CTextButton : public QLabel {
    Q_OBJECT

public:
    explicit CTextButton(const QString& text, QWidget* parent = nullptr);

    void SetColors(const QColor& normal, const QColor& hot);
    // The mouse is over the text.
    bool IsHot() const { return m_hot; }
    QColor TextColor() const;

signals:
    void clicked();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void SetHot(bool hot);

    QColor m_normalColor{128, 128, 128};
    QColor m_hotColor{192, 192, 192};
    bool m_hot = false;
    bool m_pressed = false;
};
