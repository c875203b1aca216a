// A stand-in plug-in: a module loaded with dlopen that hands out the
// addresses of the instances it sees through Singleton.

#include <forumlink/ServiceSettings.h>
#include <forumlink/TiebaClawerClient.h>
#include <forumlink/TiebaClawerProxy.h>
#include <forumlink/TiebaClawerWeb.h>

// Exported explicitly, as a plug-in's entry points are: the module must work
// even when built with hidden symbols.
#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

PROBE_EXPORT void* ProbeProxyInstance() { return &TiebaClawerProxy::GetInstance(); }
PROBE_EXPORT void* ProbeWebInstance() { return &TiebaClawerWeb::GetInstance(); }
PROBE_EXPORT void* ProbeClientInstance() { return &TiebaClawerClient::GetInstance(); }
PROBE_EXPORT void* ProbeServiceInstance() { return &CServiceSettings::GetInstance(); }
