// The dialog classes: which keys close a window, the self-deleting modeless
// window and its owner's pointer, the anchors of fixed-position controls,
// and the two small prompts.

#include "GuiTestSupport.h"

#include <dialogkit/ComboDlg.h>
#include <dialogkit/InputDlg.h>
#include <dialogkit/ModelessDlg.h>
#include <dialogkit/NormalDlg.h>
#include <dialogkit/ResizeControl.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <cstring>

using namespace gui_test;

namespace {

// A window that closes on Enter, as a derived window may choose to.
class ClosingOnOk : public CNormalDlg {
protected:
    // Ends the modal run with Accepted, the value the modal test expects from exec(). Escape is
    // not handled here, so that test can still expect it to leave this window open.
    void OnOK() override { EndDialog(QDialog::Accepted); }
};

// Each row gets a fresh dialog, presses one key or button, expects the window to stay visible, and
// then expects close() to hide it.
TEST(NormalDlg, EnterEscapeOkAndCancelLeaveItOpenTheCloseBoxClosesIt)
{
    const struct {
        const char* what;
        // A real key is sent to the edit field. Key_unknown means that the named button is clicked
        // instead.
        Qt::Key key;   // or a button click when Key_unknown
        // Null in the plain key rows, so it is tested before any comparison. Beside a real key,
        // "ok" only asks for OK to be the default button.
        const char* button;
    } cases[] = {
        {"Escape", Qt::Key_Escape, nullptr},
        {"Enter", Qt::Key_Return, nullptr},
        {"keypad Enter", Qt::Key_Enter, nullptr},
        {"Enter with a default OK button", Qt::Key_Return, "ok"},
        {"an OK button", Qt::Key_unknown, "ok"},
        {"a Cancel button", Qt::Key_unknown, "cancel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CNormalDlg dialog;
        auto* edit = new QLineEdit(&dialog);
        auto* ok = new QPushButton(QStringLiteral("确定"), &dialog);
        auto* cancel = new QPushButton(QStringLiteral("取消"), &dialog);
        // The connections name QDialog's slots, but accept and reject are virtual, so an override
        // in the dialog's own class is what runs.
        QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then
        // press one of them. Switching this off leaves the plain Enter rows with no button to
        // trigger.
        ok->setAutoDefault(false);
        cancel->setAutoDefault(false);
        // True only for the row with both a key and a button: Key_Return with "ok". The "an OK
        // button" row has Key_unknown, so its button is clicked without being the default.
        ok->setDefault(c.button && c.key != Qt::Key_unknown);
        dialog.show();
        edit->setFocus();
        if (c.key != Qt::Key_unknown)
            QTest::keyClick(edit, c.key);
        else
            (std::strcmp(c.button, "ok") == 0 ? ok : cancel)->click();
        EXPECT_TRUE(dialog.isVisible());
        dialog.close();
        EXPECT_FALSE(dialog.isVisible());
    }
}

// WhenModal has to be armed before exec(), because exec() does not return until the window closes;
// the callback runs from a timer inside that loop.
TEST(NormalDlg, AModalRunEndsOnlyAsTheWindowChooses)
{
    CNormalDlg plain;
    WhenModal([&](QWidget* modal) {
        QTest::keyClick(modal, Qt::Key_Escape);
        QTest::keyClick(modal, Qt::Key_Return);
        EXPECT_TRUE(modal->isVisible());
        // Neither key may end the run, so this close is what lets exec() return, with Rejected as
        // its result.
        modal->close();
    });
    EXPECT_EQ(plain.exec(), QDialog::Rejected);

    // Escape is still ignored, and Return now reaches the overridden OnOK, so the result changes
    // to Accepted.
    ClosingOnOk closing;
    WhenModal([](QWidget* modal) {
        QTest::keyClick(modal, Qt::Key_Escape);
        EXPECT_TRUE(modal->isVisible());
        QTest::keyClick(modal, Qt::Key_Return);
    });
    EXPECT_EQ(closing.exec(), QDialog::Accepted);
}

// Hands the address of its owner's pointer to the base class and destroys itself on OK, which
// gives the Enter row a way to close it. Instances come from new, since closing is expected to
// delete them.
class ToolWindow : public CModelessDlg {
public:
    explicit ToolWindow(ToolWindow** owner) : CModelessDlg(owner) {}

protected:
    void OnOK() override { DestroyWindow(); }
};

TEST(ModelessDlg, ClosingClearsTheOwnersPointerAndDeletesTheWindow)
{
    const struct {
        const char* what;
        // Called while the window is alive. On return the owner's pointer must already be null,
        // though the object itself may still await deletion.
        std::function<void(ToolWindow*)> close;
    } cases[] = {
        {"close box", [](ToolWindow* window) { window->close(); }},
        {"Enter with an OnOK that destroys it", [](ToolWindow* window) { QTest::keyClick(window, Qt::Key_Return); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ToolWindow* owned = nullptr;
        // The constructor gets the address of owned before the assignment stores the window there,
        // so owned is usable only after this statement.
        owned = new ToolWindow(&owned);
        owned->show();
        // A QPointer turns null when its object is destroyed, which shows the deletion separately
        // from the clearing of owned.
        QPointer<ToolWindow> alive = owned;
        // Escape must neither clear the owner's pointer nor delete the window, so both pointers
        // still have to agree afterwards.
        QTest::keyClick(owned, Qt::Key_Escape);
        ASSERT_EQ(owned, alive.data());

        c.close(owned);
        EXPECT_EQ(owned, nullptr);
        // No event loop is running that would carry out a deleteLater(), so the deferred deletes
        // are delivered by name before the object is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(alive.isNull());
    }
}

// Here there is no close and no deferred delete: destruction alone has to clear the pointer.
TEST(ModelessDlg, DeletedDirectlyItStillClearsTheOwnersPointer)
{
    ToolWindow* owned = nullptr;
    owned = new ToolWindow(&owned);
    delete owned;
    EXPECT_EQ(owned, nullptr);
}

TEST(ResizeControl, EdgesKeepTheirDistancesToTheirReferences)
{
    QWidget window;
    window.resize(400, 300);
    auto* list = new QWidget(&window);      // stretches both ways
    auto* button = new QWidget(&window);    // under the list, keeps its size
    auto* corner = new QWidget(&window);    // left edge on the window's right edge
    list->setGeometry(10, 10, 380, 200);
    button->setGeometry(10, 220, 80, 24);
    corner->setGeometry(300, 260, 90, 30);

    // The starting distances are 10 from the list's right edge (390) to the window's (400), 90
    // from its bottom (210) to the window's (300), 10 from the list's bottom to the button, and
    // 100 from the corner's left edge to the window's right.
    CResizeControl resize(&window);
    // Registered before its reference: references are placed first anyway.
    resize.AddControl(button, RESIZE_LEFT, &window, RESIZE_BOTTOM, list);
    resize.AddControl(list, RESIZE_LEFT, &window, RESIZE_TOP, &window, RESIZE_RIGHT, &window, RESIZE_BOTTOM, &window);
    resize.AddControl(corner, RESIZE_RIGHT, &window, RESIZE_TOP, &window);
    // A second registration changes nothing.
    resize.AddControl(corner, RESIZE_LEFT, &window, RESIZE_BOTTOM, &window, RESIZE_RIGHT, &window, RESIZE_BOTTOM,
                      &window);

    window.resize(600, 500);
    // The window is a plain QWidget that knows nothing of the anchors, so the new layout has to be
    // asked for.
    resize.Resize();
    // The right edge moves to 600 - 10 = 590 and the bottom to 500 - 90 = 410, which gives 580 by
    // 400 from (10, 10).
    EXPECT_EQ(list->geometry(), QRect(10, 10, 580, 400));
    // The top follows the list's new bottom: 410 + 10 = 420. With no right or bottom anchor the
    // size stays.
    EXPECT_EQ(button->geometry(), QRect(10, 420, 80, 24));
    // The left edge is 600 - 100 = 500. Had the second registration counted, the bottom anchor
    // would have moved the top as well.
    EXPECT_EQ(corner->geometry(), QRect(500, 260, 90, 30));
}

TEST(ResizeControl, ANormalDlgKeepsItsAnchorsOnEveryResize)
{
    class Anchored : public CNormalDlg {
    public:
        Anchored()
        {
            // The starting size fixes the margins: the box ends at 280 of 300 and 170 of 200, so
            // 20 and 30 remain.
            resize(300, 200);
            m_box = new QWidget(this);
            m_box->setGeometry(20, 20, 260, 150);
            m_resize.AddControl(m_box, RESIZE_LEFT, this, RESIZE_TOP, this, RESIZE_RIGHT, this, RESIZE_BOTTOM, this);
        }
        QWidget* m_box;
    } dialog;
    dialog.show();
    dialog.resize(500, 400);
    QCoreApplication::processEvents();
    // 500 - 20 - 20 = 460 wide and 400 - 30 - 20 = 350 high, without an explicit call to Resize().
    EXPECT_EQ(dialog.m_box->geometry(), QRect(20, 20, 460, 350));
}

TEST(InputDlg, TheCallersTextAndFlagChangeOnlyOnOk)
{
    for (const bool confirm : {true, false}) {
        SCOPED_TRACE(confirm ? "确定" : "取消");
        QString text = QStringLiteral("旧文本");
        bool isRegex = false;
        // The dialog is given the caller's variables, which are declared before it and so outlive
        // it.
        CInputDlg dialog(QStringLiteral("关键词："), text, &isRegex, true);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("关键词："));
        WhenModal([&](QWidget*) {
            EXPECT_EQ(dialog.m_edit->text(), QStringLiteral("旧文本"));
            EXPECT_TRUE(dialog.m_regexCheck->isVisible());
            // A commit replaces the selection or else inserts at the cursor. As the result must be
            // exactly the typed text, the old text has to be selected when the prompt opens.
            TypeText(dialog.m_edit, QStringLiteral("代\\d+刷"));
            dialog.m_regexCheck->click();
            if (confirm)
                QTest::keyClick(dialog.m_edit, Qt::Key_Return);
            else
                QTest::keyClick(dialog.m_edit, Qt::Key_Escape);
        });
        EXPECT_EQ(dialog.exec(), confirm ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(text, confirm ? QStringLiteral("代\\d+刷") : QStringLiteral("旧文本"));
        // The flag starts false and the click ticks the box, so it must end up true exactly when
        // the prompt was confirmed.
        EXPECT_EQ(isRegex, confirm);
    }
}

TEST(ComboDlg, OpensOnTheCallersChoiceAndStoresTheNewOne)
{
    const std::vector<QString> choices = {QStringLiteral("关键词"), QStringLiteral("等级"), QStringLiteral("时间")};
    // An index into choices: 1 opens the box on its second entry, and confirming entry 2 must
    // write 2 back here.
    int selected = 1;
    CComboDlg dialog(QStringLiteral("条件类型："), choices, selected);
    WhenModal([&](QWidget*) {
        ASSERT_EQ(dialog.m_combo->count(), 3);
        EXPECT_EQ(dialog.m_combo->currentText(), QStringLiteral("等级"));
        dialog.m_combo->setCurrentIndex(2);
        dialog.findChild<QPushButton*>(QStringLiteral("ok"))->click();
    });
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(selected, 2);

    int untouched = 0;
    CComboDlg cancelled(QStringLiteral("条件类型："), choices, untouched);
    WhenModal([&](QWidget*) {
        // The selection really moves to 1 before the cancel, so an unchanged 0 shows that the
        // choice is stored on OK only.
        cancelled.m_combo->setCurrentIndex(1);
        cancelled.findChild<QPushButton*>(QStringLiteral("cancel"))->click();
    });
    EXPECT_EQ(cancelled.exec(), QDialog::Rejected);
    EXPECT_EQ(untouched, 0);
}

} // namespace
