// The client reader's thread list: any answer the client host sends.

#include <FuzzSupport.h>

#include <forumlink/TiebaClawerClient.h>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The blank item placed here must be gone after a failed read, which shows that the parser
    // clears its output.
    std::vector<ThreadInfo> threads(1);
    const bool read = TiebaClawerClient::ParseThreadList(fuzz::Utf8Text(data, size), threads);
    if (!read)
        fuzz::Expect("an unreadable answer lists no thread", threads.empty());
    // After a failed read the list is empty, so this loop runs over parsed threads alone.
    for (const ThreadInfo& thread : threads)
        (void)thread.GetContent();
    return 0;
}
