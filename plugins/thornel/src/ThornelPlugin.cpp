// The library's one thread lock: made when the host loads the library,
// destroyed when it unloads it.

#include <thornel/Thornel.h>

#include <plugin/HostApi.h>

namespace {

CThornel s_thornel(ThisPluginModule());

} // namespace
