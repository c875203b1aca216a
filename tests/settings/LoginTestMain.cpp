// The login tests run the embedded browser, which takes its switches once
// per process before its first object exists: every request it makes goes
// to one port of 127.0.0.1, where each test's forum simulator answers for
// the service's host names (a test domain that resolves nowhere). The
// program's own requests take the same road (libcurl reads http_proxy).

#include "LoginTestSupport.h"

#include <settings/EmbeddedBrowser.h>

#include <gui/QtHooks.h>

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int FreeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

}  // namespace

namespace login_test {

int g_proxyPort = 0;

}  // namespace login_test

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The browser keeps its caches under HOME.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    login_test::g_proxyPort = FreeLoopbackPort();
    const QString proxy = QStringLiteral("http://127.0.0.1:%1").arg(login_test::g_proxyPort);
    RouteEmbeddedBrowserThrough(proxy);
    qputenv("http_proxy", proxy.toLatin1());
    qunsetenv("no_proxy");
    qunsetenv("NO_PROXY");
    PrepareEmbeddedBrowser();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

    QApplication app(argc, argv);
    InstallQtHooks();
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    RemoveQtHooks();
    return result;
}
