#include <settings/EmbeddedBrowser.h>

#include <QByteArray>

#include <unistd.h>

void PrepareEmbeddedBrowser()
{
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

void RouteEmbeddedBrowserThrough(const QString& proxyUrl)
{
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.isEmpty())
        flags += ' ';
    flags += "--proxy-server=" + proxyUrl.toUtf8();
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}
