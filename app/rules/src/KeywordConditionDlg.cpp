#include <rules/KeywordConditionDlg.h>

#include <core/KeywordCondition.h>

#include <helper/PlatformHooks.h>
#include <helper/RegexText.h>
#include <helper/StringHelper.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

QStringList RangeNames()
{
    // The last one differs from the description's name: the author's name
    // is a range of its own.
    QStringList names;
    for (int range = CKeywordParam::TITLE; range < CKeywordParam::ALL_CONTENT; ++range)
        names << CKeywordCondition::RangeName(range);
    names << QStringLiteral("所有内容(除作者名)");
    return names;
}

}  // namespace

CKeywordConditionDlg::CKeywordConditionDlg(CKeywordParam& param, QWidget* parent)
    : CConditionDlg(QStringLiteral("编辑关键词条件"), parent),
      m_range(AddCombo(QStringLiteral("range"), RangeNames(), param.m_range)),
      m_not(AddCheck(QStringLiteral("不"), "not", param.m_not != 0)),
      m_include(AddCombo(QStringLiteral("include"), {QStringLiteral("含有"), QStringLiteral("匹配")},
                         param.m_include != 0 ? 0 : 1)),
      m_isRegex(AddCheck(QStringLiteral("正则表达式"), "isRegex", param.m_keyword.isRegex)),
      m_ignoreCase(AddCheck(QStringLiteral("忽略大小写"), "ignoreCase", param.m_keyword.ignoreCase)),
      m_keyword(new QLineEdit(param.m_keyword.text, this)),
      m_test(new QPlainTextEdit(QStringLiteral("欲测试文本"), this)),
      m_testMatch(new QPushButton(QStringLiteral("测试匹配"), this)), m_testResult(new QLabel(this)), m_param(param)
{
    m_keyword->setObjectName(QStringLiteral("keyword"));
    m_test->setObjectName(QStringLiteral("testText"));
    m_testMatch->setObjectName(QStringLiteral("testMatch"));
    m_testMatch->setAutoDefault(false);
    m_testResult->setObjectName(QStringLiteral("testResult"));

    auto* what = new QHBoxLayout;
    what->addWidget(m_range);
    what->addWidget(m_not);
    what->addWidget(m_include);
    what->addStretch(1);
    auto* flags = new QHBoxLayout;
    flags->addWidget(m_isRegex);
    flags->addWidget(m_ignoreCase);
    flags->addStretch(1);
    m_form->addRow(what);
    m_form->addRow(flags);
    m_form->addRow(m_keyword);
    m_below->addWidget(m_test, 1);
    auto* test = new QHBoxLayout;
    test->addWidget(m_testResult, 1);
    test->addWidget(m_testMatch);
    m_below->addLayout(test);
    resize(420, 320);

    connect(m_testMatch, &QPushButton::clicked, this, [this] { OnTestMatch(); });
}

bool CKeywordConditionDlg::TestMatch(int* pos, int* length) const
{
    const QString text = m_test->toPlainText();
    const RegexText keyword(m_keyword->text(), m_isRegex->isChecked(), m_ignoreCase->isChecked());
    if (m_include->currentIndex() == 1) {
        // A match takes the whole text.
        if (!StringMatchs(text, keyword))
            return false;
        if (pos != nullptr)
            *pos = 0;
        if (length != nullptr)
            *length = int(text.size());
        return true;
    }
    return StringIncludes(text, keyword, pos, length);
}

void CKeywordConditionDlg::OnTestMatch()
{
    int pos = 0;
    int length = 0;
    const bool matched = TestMatch(&pos, &length);
    QList<QTextEdit::ExtraSelection> marks;
    if (matched) {
        QTextEdit::ExtraSelection mark;
        mark.cursor = QTextCursor(m_test->document());
        mark.cursor.setPosition(pos);
        mark.cursor.setPosition(pos + length, QTextCursor::KeepAnchor);
        mark.format.setBackground(QColor(255, 230, 0));
        marks.push_back(mark);
        m_testResult->setText(QStringLiteral("匹配位置：%1，长度：%2").arg(pos).arg(length));
    } else {
        m_testResult->clear();
    }
    m_test->setExtraSelections(marks);
    ShowMessage(matched ? QStringLiteral("匹配成功") : QStringLiteral("匹配失败"));
}

bool CKeywordConditionDlg::TakeControls()
{
    RegexText keyword(m_keyword->text(), m_isRegex->isChecked(), m_ignoreCase->isChecked());
    // A pattern that does not compile has been reported by Set; a rule
    // holding it would never match, so the editor stays open.
    if (!keyword.IsValid()) {
        m_keyword->setFocus();
        return false;
    }
    m_param.m_range = m_range->currentIndex();
    m_param.m_not = m_not->isChecked() ? 1 : 0;
    m_param.m_include = m_include->currentIndex() == 0 ? 1 : 0;
    m_param.m_keyword = keyword;
    return true;
}
