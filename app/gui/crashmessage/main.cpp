// korvane-crash-message DUMP: the message box of a crashed Korvane. The
// crashed process writes its report and starts this program, because it
// cannot safely draw a window itself; it waits until the box is closed.

#include <gui/CrashHandler.h>

#include <QApplication>
#include <QFile>
#include <QMessageBox>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QString text = QString::fromUtf8(CRASH_MESSAGE);
    if (argc > 1)
        text += QStringLiteral("\n\n") + QFile::decodeName(argv[1]);
    QMessageBox::critical(nullptr, QStringLiteral("Korvane"), text);
    return 0;
}
