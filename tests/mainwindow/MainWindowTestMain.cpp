// The main-window tests run inside one QApplication with the program's Qt
// hooks, as the program does: the close sequence and the window's own
// requests keep events flowing through them. Test discovery runs the binary
// outside ctest's environment, so the offscreen platform is the default here
// too.

#include <gui/QtHooks.h>

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InstallQtHooks();
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    RemoveQtHooks();
    return result;
}
