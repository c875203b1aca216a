#pragma once
// The program's own events, for plug-ins: around the main window's life,
// account switching, forum setting and log links. Both programs fire them at
// the same moments, so a listener behaves alike under either. Events ordered
// by std::less<int> call their listeners in the order they were added, those
// by std::greater<int> in the reverse order; a listener vetoes by storing 0
// in the int& result, which starts at 1.

#include <core/Event.h>

#include <QString>

#include <functional>
#include <vector>

// End of the main window's initialisation: plug-ins finish their set-up.
extern Event<std::less<int>> g_mainDialogPostInitEvent;
// A close request, before anything is stopped (result 0 keeps the program running).
extern Event<std::greater<int>, int&> g_mainDialogCloseEvent;
// After the settings were saved at the end.
extern Event<std::greater<int>> g_mainDialogDestroyEvent;
// (new user name, result): start of SetCurrentUser (result 0 refuses the switch).
extern Event<std::less<int>, const QString&, int&> g_preSetCurrentUserEvent;
// (user name): end of SetCurrentUser, after the account's files were loaded.
extern Event<std::greater<int>, const QString&> g_postSetCurrentUserEvent;
// (forum name as typed, result): start of forum setting (result 0 refuses).
extern Event<std::less<int>, const QString&, int&> g_preSetTiebaEvent;
// (forum name as typed): end of a successful forum setting.
extern Event<std::greater<int>, const QString&> g_postSetTiebaEvent;
// (URL, result): a link of the log was followed (result 0: handled, do not open it).
extern Event<std::less<int>, const QString&, int&> g_openLinkInLogEvent;

// The eight events above, in this order: the plug-in host removes a
// plug-in's listeners from every one of them before unloading it.
extern const std::vector<EventBase*> g_kvnEvents;
