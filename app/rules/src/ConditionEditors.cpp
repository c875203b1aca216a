/*
 * Ties each condition type to the dialog that edits it, and picks the window over which such a
 * dialog opens. The registry keeps its entries in the order of registration, so the calls here
 * also set the order of the type choice in the rule editor.
 */
#include <rules/ConditionEditors.h>

#include <rules/FloorConditionDlg.h>
#include <rules/ImageConditionDlg.h>
#include <rules/KeywordConditionDlg.h>
#include <rules/LevelConditionDlg.h>
#include <rules/QRCodeConditionDlg.h>
#include <rules/TimeConditionDlg.h>

#include <core/FloorCondition.h>
#include <core/ImageCondition.h>
#include <core/KeywordCondition.h>
#include <core/LevelCondition.h>
#include <core/QRCodeCondition.h>
#include <core/TimeCondition.h>

#include <QApplication>
#include <QWidget>

QWidget* ConditionEditorParent()
{
    // A modal window blocks the ones beneath it, so a new dialog has to belong to it. Without one
    // the active window serves, which may be null.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

// The core must know the condition types before this runs, since Register turns down a name that
// is not registered there. It also refuses a name it already holds, so a second call adds nothing.
void RegisterConditionEditors()
{
    CConditionGUIManager& registry = CConditionGUIManager::GetInstance();
    registry.Register(CKeywordCondition::Name(), MakeConditionEditor<CKeywordConditionDlg, CKeywordParam>());
    registry.Register(CLevelCondition::Name(), MakeConditionEditor<CLevelConditionDlg, CLevelParam>());
    registry.Register(CTimeCondition::Name(), MakeConditionEditor<CTimeConditionDlg, CTimeParam>());
    registry.Register(CImageCondition::Name(), MakeConditionEditor<CImageConditionDlg, CImageParam>());
    registry.Register(CFloorCondition::Name(), MakeConditionEditor<CFloorConditionDlg, CFloorParam>());
    registry.Register(CQRCodeCondition::Name(), MakeConditionEditor<CQRCodeConditionDlg, CQRCodeParam>());
}
