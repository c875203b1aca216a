#pragma once
// The program's single instances. They are built when the library loads, in
// this order (each after what it refers to), and destroyed in the reverse
// order at exit: the folder constants (Paths.h), the events (AppEvents.h),
// then the objects below.

#include <base/CookieConfig.h>
#include <base/GlobalConfig.h>
#include <base/Plan.h>
#include <base/UserConfig.h>

#include <core/UserCache.h>

#include <forumlink/TiebaOperate.h>

extern CGlobalConfig g_globalConfig;
extern CUserConfig g_userConfig;
extern CCookieConfig g_cookieConfig;
// The current plan; the core's g_pKvnCoreConfig points here once
// PrepareStartup has run.
extern CPlan g_plan;
extern CUserCache g_userCache;
// Bound to the current cookie and to the current plan's ban duration and
// reason, read at each request: loading another account or plan changes what
// it sends without rebuilding it.
extern CTiebaOperate g_tiebaOperate;
