// gui_crash_probe DUMP MESSAGE_PROGRAM segv|terminate: installs the crash
// handler and crashes the way it is told.

#include <gui/CrashHandler.h>

#include <QString>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>

#include <sys/mman.h>

// Exported (the probe is linked with its symbols visible) so that the
// report's backtrace can name it.
__attribute__((noinline)) void KorvaneProbeCrashHere(volatile int* where)
{
    *where = 1;
}

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    InstallCrashHandler(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    if (std::strcmp(argv[3], "segv") == 0) {
        // A page that may not be touched: a real fault, not one the
        // compiler or a sanitizer could see coming.
        void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        std::printf("%p\n", page);
        std::fflush(stdout);
        KorvaneProbeCrashHere(static_cast<volatile int*>(page));
    } else if (std::strcmp(argv[3], "terminate") == 0) {
        std::thread([] { throw std::runtime_error("规则文件损坏"); }).join();
    }
    return 0;
}
