#pragma once
// The core's own part in the scan: created once when the library loads,
// before any other listener, so these run first on their events and later
// listeners of the application or plug-ins can still change their answer.
//
//   g_preScanThreadEvent       a thread listed in TrustedThreads is not scanned
//   g_check*IllegalEvent       TrustedRules first: a match makes the item
//                              legal; then the first matching IllegalRules
//                              entry makes it illegal and counts the catch
//   g_scanOnceStartEvent       the log names, once a scan, each rule that a
//                              pattern that does not compile switched off
//
// The rule listeners pass over the rules that the keyword prefilter shows
// cannot match, which leaves every answer as trying each rule would give.

#include <forumlink/Singleton.h>

class CKVNCoreListeners : public Singleton<CKVNCoreListeners> {
    friend class Singleton<CKVNCoreListeners>;

private:
    CKVNCoreListeners();
    ~CKVNCoreListeners() override = default;
};

extern template class Singleton<CKVNCoreListeners>;
