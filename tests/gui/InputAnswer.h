#pragma once
// Answering the list pages' input prompt as a user would.

#include "GuiTestSupport.h"

#include <dialogkit/InputDlg.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace gui_test {

// The next input prompt: checks its title and text, types text (and ticks
// the check box when asked), then confirms or cancels it.
inline void AnswerInput(const QString& title, const QString& shown, const QString& typed, bool confirm,
                        bool tickRegex = false)
{
    WhenModal([=](QWidget* modal) {
        auto* dialog = qobject_cast<CInputDlg*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), title);
        EXPECT_EQ(dialog->m_edit->text(), shown);
        dialog->m_edit->selectAll();
        if (typed.isEmpty())
            dialog->m_edit->clear();
        else
            TypeText(dialog->m_edit, typed);
        if (tickRegex)
            dialog->m_regexCheck->click();
        dialog->findChild<QPushButton*>(confirm ? QStringLiteral("ok") : QStringLiteral("cancel"))->click();
    });
}

}  // namespace gui_test
