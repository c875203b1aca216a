#pragma once
// A plan: every option of the core configuration plus the program's own.
// Plans are files shared by all accounts (PlanFiles.h); each account names
// the one it uses.

#include <core/KVNCoreConfig.h>

class CPlan : public CKVNCoreConfig {
public:
    CPlan();

    // 0/1: save the log into LOG_DIR when the program closes.
    COption<int> m_autoSaveLog;
};
