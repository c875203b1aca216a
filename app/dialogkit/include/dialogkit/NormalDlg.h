#pragma once
// The base of every window of the program: Enter and Escape never close it
// by themselves, the close box does, and its anchored controls follow every
// resize.
//
// Enter clicks the window's default button when it has one and otherwise
// calls OnOK; Escape, and every button wired to reject(), call OnCancel;
// accept() calls OnOK. Both do nothing here: a window that should close on
// them overrides them and ends itself with EndDialog or DestroyWindow.
//
// A window shown as a page inside another one is made a child with
// setParent(host, Qt::Widget); its Escape then goes on to the host.

#include <dialogkit/ResizeControl.h>

#include <QDialog>

class CNormalDlg : public QDialog {
    Q_OBJECT

public:
    explicit CNormalDlg(QWidget* parent = nullptr);

    void accept() override;
    void reject() override;

    // Ends a modal run with result, or closes a window shown modeless.
    void EndDialog(int result);
    // Closes the window for good; a modal run ends with Rejected.
    virtual void DestroyWindow();

protected:
    virtual void OnOK() {}
    virtual void OnCancel() {}
    // The close box; DestroyWindow here. An override that leaves the window
    // open keeps it open.
    virtual void OnClose();

    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    CResizeControl m_resize;
};
