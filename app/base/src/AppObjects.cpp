// Everything the program builds while the library loads, in the one order
// that works: within one source file construction follows the order of
// definition, across files it is not defined, so these all live here.

#include <base/AppEvents.h>
#include <base/AppObjects.h>
#include <base/Paths.h>

const QString NULL_USER_NAME = QStringLiteral("[NULL]");
const QString DEFAULT_PLAN_NAME = QStringLiteral("默认");
const QString USER_CONFIG_FILE = QStringLiteral("options.xml");
const QString COOKIE_FILE = QStringLiteral("ck.xml");
const QString USER_CACHE_FILE = QStringLiteral("cache.xml");

QString GLOBAL_CONFIG_PATH = QStringLiteral("options.xml");
QString USERS_DIR = QStringLiteral("User/");
// Put together from strings that must already be built: "User/" and "[NULL]" give "User/[NULL]/",
// and the three paths below add their file names to it, as in "User/[NULL]/ck.xml".
QString CURRENT_USER_DIR = USERS_DIR + NULL_USER_NAME + QLatin1Char('/');
QString USER_CONFIG_PATH = CURRENT_USER_DIR + USER_CONFIG_FILE;
QString COOKIE_PATH = CURRENT_USER_DIR + COOKIE_FILE;
QString USER_CACHE_PATH = CURRENT_USER_DIR + USER_CACHE_FILE;

const QString PLAN_DIR = QStringLiteral("Option/");
const QString PLUGIN_DIR = QStringLiteral("Plugin/");
const QString LOG_DIR = QStringLiteral("Log");
const QString CRASH_DUMP_PATH = QStringLiteral("exception.dmp");

Event<std::less<int>> g_mainDialogPostInitEvent;
Event<std::greater<int>, int&> g_mainDialogCloseEvent;
Event<std::greater<int>> g_mainDialogDestroyEvent;
Event<std::less<int>, const QString&, int&> g_preSetCurrentUserEvent;
Event<std::greater<int>, const QString&> g_postSetCurrentUserEvent;
Event<std::less<int>, const QString&, int&> g_preSetTiebaEvent;
Event<std::greater<int>, const QString&> g_postSetTiebaEvent;
Event<std::less<int>, const QString&, int&> g_openLinkInLogEvent;

// A new event has to be entered here as well: the plug-in host goes by this list, and a listener
// left in an event outside it could still be called after its plug-in's code is unloaded.
const std::vector<EventBase*> g_kvnEvents = {
    &g_mainDialogPostInitEvent, &g_mainDialogCloseEvent, &g_mainDialogDestroyEvent, &g_preSetCurrentUserEvent,
    &g_postSetCurrentUserEvent, &g_preSetTiebaEvent,     &g_postSetTiebaEvent,      &g_openLinkInLogEvent,
};

CGlobalConfig g_globalConfig;
CUserConfig g_userConfig;
CCookieConfig g_cookieConfig;
CPlan g_plan;
CUserCache g_userCache;
// Takes the m_value members of two objects, so it has to stay below g_cookieConfig and g_plan;
// being destroyed before them, it never outlives what it is bound to. SetCurrentUser loads into
// these same objects, which is why the next request uses the new account's values.
CTiebaOperate g_tiebaOperate(g_cookieConfig.m_cookie.m_value, g_plan.m_banDuration.m_value,
                             g_plan.m_banReason.m_value);
