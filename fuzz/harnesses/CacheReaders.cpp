// The account cache's two readers: the plain-text reader that takes the
// large collections straight from the file's text, and the document tree
// that every other settings file goes through. For any file both must give
// the same cache, or the same refusal.

#include <FuzzSupport.h>

#include <core/UserCache.h>

#include <tinyxml2.h>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* const text = reinterpret_cast<const char*>(data);
    CUserCache fast;
    const bool fastRead = fast.LoadFromString(text, size);

    // The same settings the framework parses with.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    CUserCache tree;
    bool treeRead = false;
    if (document.Parse(text, size) == tinyxml2::XML_SUCCESS)
        treeRead = tree.Load(document);
    else
        tree.UseDefault();

    fuzz::Expect("both readers accept the same files", fastRead == treeRead);
    fuzz::ExpectEqual("both readers read the same cache", fuzz::SavedBytes(tree), fuzz::SavedBytes(fast));
    return 0;
}
