#pragma once
// A window shown beside the others (show(), not exec()) that owns itself:
// created with new, it deletes itself once closed. Its owner keeps a
// pointer to it while it is open, to refuse a second window or to close the
// open one; the window sets that pointer to null when it closes, and again
// should it be deleted some other way.
//
// An owner that is itself a window parent of this one closes it before the
// owner goes, so that the pointer cleared still exists.

#include <dialogkit/NormalDlg.h>

#include <functional>

class CModelessDlg : public CNormalDlg {
    Q_OBJECT

public:
    // ownerPointer: the address of the owner's pointer to this window, or null.
    template <class Window>
    explicit CModelessDlg(Window** ownerPointer, QWidget* parent = nullptr)
        : CModelessDlg(parent, ownerPointer ? std::function<void()>([ownerPointer] { *ownerPointer = nullptr; })
                                            : std::function<void()>())
    {
    }
    explicit CModelessDlg(QWidget* parent = nullptr) : CModelessDlg(parent, std::function<void()>()) {}
    ~CModelessDlg() override;

protected:
    // After the window is gone: clears the owner's pointer (once).
    virtual void PostNcDestroy();

private:
    CModelessDlg(QWidget* parent, std::function<void()> clearOwnerPointer);

    std::function<void()> m_clearOwnerPointer;
};
