// The web reader's thread list: any page the web host sends.

#include <FuzzSupport.h>

#include <forumlink/TiebaClawerWeb.h>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString page = fuzz::Utf8Text(data, size);
    std::vector<ThreadInfo> threads(1);
    threads.front().tid = QStringLiteral("kept");
    const bool read = TiebaClawerWeb::ParseThreadList(page, threads);
    // A list holds at least one readable entry; a page that holds none is
    // no list, and the scan must see the old vector untouched, not an
    // empty forum.
    if (!read) {
        fuzz::Expect("an unreadable page leaves the threads alone",
                     threads.size() == 1 && threads.front().tid == QStringLiteral("kept"));
        return 0;
    }
    fuzz::Expect("a list read holds a thread of the page's entries",
                 !threads.empty() && page.contains(QStringLiteral("<li class=\" j_thread_list")));
    for (const ThreadInfo& thread : threads) {
        bool number = false;
        thread.tid.toULongLong(&number);
        fuzz::Expect("every thread read has a numeric id", number);
        fuzz::Expect("every thread keeps its piece of the page", page.contains(thread.rawSource));
        (void)thread.GetContent();
    }
    return 0;
}
