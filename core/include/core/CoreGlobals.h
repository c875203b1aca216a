#pragma once
// The objects the core works on belong to the application, which points
// these at them at start-up. The core reaches its configuration, the cache,
// the forum and the log through them only, and never owns them.

class CKVNCoreConfig;
class CUserCache;
class CTiebaOperate;
class ILog;

extern CKVNCoreConfig* g_pKvnCoreConfig;
extern CUserCache* g_pUserCache;
extern CTiebaOperate* g_pTiebaOperate;
extern ILog* g_pLog;

// Points g_pLog at log (null for none). Once it returns, no entry that
// CoreLog took up before is still being written to the log it replaced,
// which may then be destroyed: the engines' threads log until their end.
void SetCoreLog(ILog* log);
