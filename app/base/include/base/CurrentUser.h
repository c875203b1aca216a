#pragma once
// The current account: which one it is, and loading and saving its files.

#include <QString>

// Makes name the current account: fires g_preSetCurrentUserEvent (a veto
// changes nothing), saves the old account's files when saveOld is set, then
// sets UserName and the account paths and loads, in this order, the
// account's settings, its plan ("Option/" + Plan + ".xml"; a missing file
// gives the defaults), its cookie and its cache, and fires
// g_postSetCurrentUserEvent. False when vetoed or when name is not a safe
// folder name.
bool SetCurrentUser(const QString& name, bool saveOld);

// Writes the current account's settings, cookie and cache, creating its
// folder first. True when all three were written.
bool SaveCurrentUser();

// The name of the current account (UserName of the global settings).
QString CurrentUserName();
