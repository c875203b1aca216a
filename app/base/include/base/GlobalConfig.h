#pragma once
// The settings of the whole program: "options.xml" of the base folder,
// root "Global".

#include <helper/ConfigBase.h>

#include <QString>

class CGlobalConfig : public CConfigBase {
public:
    CGlobalConfig();

    // 1 until the desktop program's first start has completed.
    COption<int> m_firstRun;
    // The current account. A name whose folder holds no cookie file (or that
    // is not a safe folder name) reads as "[NULL]".
    COption<QString> m_userName;
    // 0/1: check for a new version at start-up.
    COption<int> m_autoUpdate;
    // How much moderation history each account keeps: items judged more
    // than this many days ago, and the oldest beyond this size, are removed.
    // 0 turns a limit off.
    COption<int> m_historyDays;
    COption<int> m_historyMegabytes;
};
