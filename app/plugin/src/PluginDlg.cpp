/*
 * Copies the plug-in names into the list once, then uses the selected row as an index into the
 * manager's live records. List and records therefore have to keep the same order. Both slots fetch
 * the records afresh and check the row against their count, because the list may hold more rows
 * than there are records left.
 */
#include <plugin/PluginDlg.h>

#include <plugin/PluginManager.h>

#include <QGridLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

CPluginDlg::CPluginDlg(CPluginDlg** ownerPointer, QWidget* parent)
    : CModelessDlg(ownerPointer, parent), m_list(new QListWidget(this)),
      m_configButton(new QPushButton(QStringLiteral("设置"), this)), m_description(new QPlainTextEdit(this))
{
    setWindowTitle(QStringLiteral("插件"));
    setSizeGripEnabled(true);
    m_description->setReadOnly(true);

    // The list grows downward with the button just below it; the
    // description takes the rest, to the right and downward.
    auto* layout = new QGridLayout(this);
    layout->addWidget(m_list, 0, 0);
    layout->addWidget(m_configButton, 1, 0, Qt::AlignLeft);
    layout->addWidget(m_description, 0, 1, 2, 1);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(0, 1);
    // Caps the list at about 24 average characters, so extra width goes to the description in the
    // stretched column 1.
    m_list->setMaximumWidth(fontMetrics().averageCharWidth() * 24);
    resize(460, 320);

    for (const CPlugin& plugin : CPluginManager::GetInstance().Plugins())
        m_list->addItem(plugin.m_pluginName);

    connect(m_list, &QListWidget::currentRowChanged, this, &CPluginDlg::OnSelectionChanged);
    connect(m_configButton, &QPushButton::clicked, this, &CPluginDlg::OnConfig);
}

void CPluginDlg::OnSelectionChanged()
{
    const std::vector<CPlugin>& plugins = CPluginManager::GetInstance().Plugins();
    const int row = m_list->currentRow();
    // The row is -1 when nothing is selected, which empties the text; with 3 records, rows 0 to 2
    // show theirs.
    m_description->setPlainText(row >= 0 && size_t(row) < plugins.size() ? plugins[size_t(row)].m_description
                                                                           : QString());
}

void CPluginDlg::OnConfig()
{
    const std::vector<CPlugin>& plugins = CPluginManager::GetInstance().Plugins();
    const int row = m_list->currentRow();
    // Calling an empty std::function throws, so for a plug-in that set no callback the button does
    // nothing.
    if (row < 0 || size_t(row) >= plugins.size() || !plugins[size_t(row)].m_onConfig)
        return;
    // A copy: the settings may run an event loop of their own.
    const std::function<void()> onConfig = plugins[size_t(row)].m_onConfig;
    onConfig();
}
