// A plan file as a moderator may have edited it: loaded, used to judge a
// thread, a post and a sub-post, saved, and loaded again. The plan read back
// must save exactly as the one it was saved from, and judge the same items
// the same way.

#include <FuzzSupport.h>

#include <base/Plan.h>

#include <core/CoreEvents.h>
#include <core/CoreGlobals.h>

namespace {

struct Items {
    ThreadInfo thread;
    PostInfo post;
    LzlInfo lzl;
};

// Fills the fields the three kinds of item share. All get the same thread id and time, and the
// shown name equals the account name.
void Author(TBObject& item, const char* name, const char* id)
{
    item.tid = QStringLiteral("6000000001");
    item.authorName = QString::fromUtf8(name);
    item.authorNameShow = item.authorName;
    item.authorId = QString::fromLatin1(id);
    // This is 2024-06-01 12:00 at UTC+8, fixed so that no verdict depends on an item time that
    // changes between runs.
    item.createTime = 1717214400;
}

Items MakeItems()
{
    Items items;
    Author(items.thread, "广告小号", "100");
    items.thread.replyNum = QStringLiteral("12");
    items.thread.title = QStringLiteral("加微信 abc123 领福利");
    // Text, a line break, then the media list: the same layout the web thread-list reader gives a
    // summary.
    items.thread.summary = QStringLiteral("点击 http://spam.example/a?b=1 了解\r\n<ul class=\"threadlist_media\"></ul>");
    Author(items.post, "moderator", "200");
    items.post.pid = QStringLiteral("7000000001");
    items.post.floor = QStringLiteral("3");
    items.post.levelId = QStringLiteral("2");
    items.post.content = QStringLiteral("正常回复 Hello, World! 　全角空格\r\n<img class=\"BDE_Smiley\" src=\"x\" >\r\n");
    Author(items.lzl, "新人", "300");
    items.lzl.commentId = QStringLiteral("8000000001");
    items.lzl.floor = QStringLiteral("3");
    items.lzl.content = QStringLiteral("回复 moderator :二十个汉字二十个汉字二十个汉字二十个汉字\r\n");
    return items;
}

struct Verdicts {
    IllegalVerdict thread;
    IllegalVerdict post;
    IllegalVerdict lzl;
};

// Judges the three items under one plan by way of the global configuration pointer, so two plans
// cannot be judged at the same time.
Verdicts Judge(CPlan& plan, const Items& items)
{
    g_pKvnCoreConfig = &plan;
    // Braced initializers run left to right, so both plans see thread, post and sub-post in the
    // same order.
    Verdicts verdicts{CheckIllegal(g_checkThreadIllegalEvent, items.thread),
                      CheckIllegal(g_checkPostIllegalEvent, items.post),
                      CheckIllegal(g_checkLzlIllegalEvent, items.lzl)};
    // The plan is a local of the caller, so the global must not keep pointing at it after this
    // call.
    g_pKvnCoreConfig = nullptr;
    return verdicts;
}

QByteArray Describe(const IllegalVerdict& verdict)
{
    // The message goes in last, so a "%1" inside it is not taken for a placeholder by a later arg
    // call.
    return QStringLiteral("%1 %2 %3+%4 %5")
        .arg(verdict.result)
        .arg(verdict.forceToConfirm)
        .arg(verdict.pos)
        .arg(verdict.length)
        .arg(verdict.message)
        .toUtf8();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built once and shared by all runs; Judge takes the items as const.
    static const Items items = MakeItems();
    CPlan plan;
    // The result is ignored on purpose: even a plan that was refused must judge, save and load
    // back consistently.
    plan.LoadFromString(reinterpret_cast<const char*>(data), size);
    const Verdicts first = Judge(plan, items);
    // Saved after judging, so a change that judging makes to the saved settings is part of the
    // comparison.
    const QByteArray saved = fuzz::SavedBytes(plan);

    CPlan again;
    // Unlike the raw input, bytes the plan wrote itself must load.
    fuzz::Expect("a saved plan loads", again.LoadFromString(saved.constData(), size_t(saved.size())));
    fuzz::ExpectEqual("a plan read back saves as the plan it was saved from", saved, fuzz::SavedBytes(again));
    // The second plan was already saved for the comparison above, before it judges anything.
    const Verdicts second = Judge(again, items);
    fuzz::ExpectEqual("the plan read back judges the thread alike", Describe(first.thread), Describe(second.thread));
    fuzz::ExpectEqual("the plan read back judges the post alike", Describe(first.post), Describe(second.post));
    fuzz::ExpectEqual("the plan read back judges the sub-post alike", Describe(first.lzl), Describe(second.lzl));
    return 0;
}
