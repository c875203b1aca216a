#include <dialogkit/ModelessDlg.h>

CModelessDlg::CModelessDlg(QWidget* parent, std::function<void()> clearOwnerPointer)
    : CNormalDlg(parent), m_clearOwnerPointer(std::move(clearOwnerPointer))
{
    setAttribute(Qt::WA_DeleteOnClose);
    // Closing (the close box, DestroyWindow, EndDialog) ends in finished();
    // the deletion follows from the event loop.
    connect(this, &QDialog::finished, this, [this] { PostNcDestroy(); });
}

CModelessDlg::~CModelessDlg()
{
    if (m_clearOwnerPointer)
        m_clearOwnerPointer();
}

void CModelessDlg::PostNcDestroy()
{
    if (m_clearOwnerPointer)
        std::exchange(m_clearOwnerPointer, {})();
}
