#pragma once
// What the embedded browser (QtWebEngine) needs from its process before its
// first object exists: it reads its command-line switches only then, once.

#include <QString>

// Chromium's sandbox refuses to run as root; there it has to go.
void PrepareEmbeddedBrowser();
// Sends every request of the browser to proxyUrl (http://host:port), which
// then serves every host name: so a forum simulator can answer for the
// service's host names, with the service's cookie domains.
void RouteEmbeddedBrowserThrough(const QString& proxyUrl);
