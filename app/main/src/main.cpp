#include <main/KorvaneApp.h>

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    if (WantsHelp(argc, argv)) {
        std::fputs(CommandLineHelp().toLocal8Bit().constData(), stdout);
        return 0;
    }
    // The login window's browser shares its GL contexts with the widgets;
    // Qt asks for this before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    CKorvaneApp app(argc, argv);
    app.InitInstance();
    return app.ExitInstance();
}
