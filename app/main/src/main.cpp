/*
 * Answers a help request before any application object exists; otherwise runs it and returns
 * ExitInstance's result.
 */
#include <main/KorvaneApp.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (WantsHelp(argc, argv)) {
        std::fputs(CommandLineHelp().toLocal8Bit().constData(), stdout);
        return 0;
    }
    CKorvaneApp app(argc, argv);
    app.InitInstance();
    return app.ExitInstance();
}
