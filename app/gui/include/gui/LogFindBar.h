#pragma once
// Finding text in the log: Ctrl+F in the log view opens a box at its top
// edge; Enter finds the next occurrence below the cursor, Shift+Enter the one
// above, either way round the end; Escape closes the box and gives the
// keyboard back to the log. A text that is nowhere in the log turns the box
// red.

#include <QLineEdit>

class QTextBrowser;

class CLogFindBar : public QLineEdit {
    Q_OBJECT

public:
    // Lives over the view's text, hidden until Ctrl+F.
    explicit CLogFindBar(QTextBrowser& view);

    void Open();
    // true: found and selected in the view.
    bool FindNext(bool backward = false);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Place();
    void ShowFound(bool found);

    QTextBrowser& m_view;
};
