/*
 * Switches accounts by reloading the shared configuration objects in place from the new account's
 * paths. The name and the paths have to change together, since SaveCurrentUser creates the folder
 * from the one and writes to the other.
 */
#include <base/CurrentUser.h>

#include <base/AppEvents.h>
#include <base/AppObjects.h>
#include <base/Paths.h>
#include <base/PlanFiles.h>

#include <helper/FileHelper.h>

bool SetCurrentUser(const QString& name, bool saveOld)
{
    if (!IsSafeFileTitle(name))
        return false;
    int result = 1;
    g_preSetCurrentUserEvent(name, result);
    if (result == 0)
        return false;
    // Has to come before the name and paths change, or the old account's data would land in the
    // new one's folder.
    if (saveOld)
        SaveCurrentUser();

    *g_globalConfig.m_userName = name;
    SetCurrentUserPaths(name);
    g_userConfig.Load(USER_CONFIG_PATH);
    // The plan's name comes from the settings loaded just above.
    g_plan.Load(PlanPath(*g_userConfig.m_plan));
    g_cookieConfig.Load(COOKIE_PATH);
    g_userCache.Load(USER_CACHE_PATH);

    g_postSetCurrentUserEvent(name);
    return true;
}

bool SaveCurrentUser()
{
    CreateDir(USERS_DIR + *g_globalConfig.m_userName);
    // Each is tried even when an earlier one failed: what can be kept is kept.
    const bool config = g_userConfig.Save(USER_CONFIG_PATH);
    const bool cookie = g_cookieConfig.Save(COOKIE_PATH);
    const bool cache = g_userCache.Save(USER_CACHE_PATH);
    return config && cookie && cache;
}

QString CurrentUserName()
{
    return *g_globalConfig.m_userName;
}
