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
    // A page is a list exactly when it holds an entry; otherwise the scan
    // must see the old vector untouched, not an empty forum.
    fuzz::Expect("a list is read exactly when the page holds an entry",
                 read == page.contains(QStringLiteral("<li class=\" j_thread_list")));
    if (!read) {
        fuzz::Expect("an unreadable page leaves the threads alone",
                     threads.size() == 1 && threads.front().tid == QStringLiteral("kept"));
        return 0;
    }
    for (const ThreadInfo& thread : threads) {
        bool number = false;
        thread.tid.toULongLong(&number);
        fuzz::Expect("every thread read has a numeric id", number);
        fuzz::Expect("every thread keeps its piece of the page", page.contains(thread.rawSource));
        (void)thread.GetContent();
    }
    return 0;
}
