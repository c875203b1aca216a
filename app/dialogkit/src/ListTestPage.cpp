/*
 * Extends the list page with a sample text and a button that tries the selected row on it. The
 * derived page does the matching in TestMatch(); the outcome appears in the inherited note, green
 * for a match and red for none.
 */
#include <dialogkit/ListTestPage.h>

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

CListTestPage::CListTestPage(QWidget* parent)
    : CListPage(parent), m_testEdit(new QPlainTextEdit(QStringLiteral("欲测试文本"), this)),
      m_testButton(new QPushButton(QStringLiteral("测试匹配"), this))
{
    m_testEdit->setObjectName(QStringLiteral("testEdit"));
    m_testButton->setObjectName(QStringLiteral("test"));
    m_testButton->setAutoDefault(false);
    // The test text keeps its height and moves with the bottom edge; the
    // list above takes what the window grows by.
    m_testEdit->setFixedHeight(QFontMetrics(m_testEdit->font()).lineSpacing() * 4 + 12);
    // The base constructor has already put the note row into the layout, so its index can be
    // looked up here. Inserting at that index places the text between the list's buttons and the
    // note.
    m_pageLayout->insertWidget(m_pageLayout->indexOf(m_noteRow), m_testEdit);
    m_noteRow->addWidget(m_testButton);
    connect(m_testButton, &QPushButton::clicked, this, [this] { OnClickedTestButton(); });
}

void CListTestPage::OnClickedTestButton()
{
    const int row = SelectedRow();
    // Without a selected row there is nothing to test, and the note keeps its last message.
    if (row < 0)
        return;
    if (TestMatch(row)) {
        SetNoteColor(QColor(0, 255, 0));
        m_note->setText(QStringLiteral("匹配成功！"));
    } else {
        SetNoteColor(QColor(255, 0, 0));
        m_note->setText(QStringLiteral("匹配失败，请检查匹配文本！"));
    }
}
