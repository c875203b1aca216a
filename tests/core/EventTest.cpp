#include <core/CoreEvents.h>
#include <core/Event.h>
#include <core/Operation.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using LessEvent = Event<std::less<int>, std::string&>;
using GreaterEvent = Event<std::greater<int>, std::string&>;

// Each listener appends its letter, so the text shows who ran in which order.
template <class E>
void AddLetters(E& event, const std::string& letters, void* module = nullptr)
{
    // The letter is captured by value because the listeners outlive this loop. Their ids are
    // dropped, so a test can take them off only through the module handle they were added with.
    for (char letter : letters)
        event.AddListener([letter](std::string& trace) { trace += letter; }, module);
}

// One string passes by reference through the listeners of a single firing, so the result names
// exactly those that ran, and an empty result means that none did.
template <class E>
std::string Fire(E& event)
{
    std::string trace;
    event(trace);
    return trace;
}

// Both events get the same three additions, so the comparison type alone accounts for abc against
// cba.
TEST(EventTest, LessRunsInAdditionOrderGreaterInReverse)
{
    LessEvent less;
    GreaterEvent greater;
    AddLetters(less, "abc");
    AddLetters(greater, "abc");
    EXPECT_EQ(Fire(less), "abc");
    EXPECT_EQ(Fire(greater), "cba");
}

TEST(EventTest, LastListenerWritingTheFlagDecides)
{
    Event<std::less<int>, int&> pre;
    int seenBySecond = -1;
    pre.AddListener([](int& result) { result = 0; });
    pre.AddListener([&](int& result) {
        seenBySecond = result;
        result = 1;
    });

    // The flag starts at 1, the first listener sets it to 0, and the second reads that 0 and puts
    // 1 back. A veto therefore does not end the call early.
    int result = 1;
    pre(result);
    EXPECT_EQ(seenBySecond, 0) << "a later listener sees what an earlier one wrote";
    EXPECT_EQ(result, 1) << "the veto was taken back, so the step goes ahead";

    Event<std::less<int>, int&> silent;
    // Nothing writes the flag here, so the code that fires has to give it a meaningful value
    // first.
    result = 1;
    silent(result);
    EXPECT_EQ(result, 1) << "an event without listeners leaves the flag as it was";
}

TEST(EventTest, RemovingByIdAndByModule)
{
    // Only the addresses of these two count: they serve as module handles, and their values are
    // not read.
    int pluginA = 0;
    int pluginB = 0;
    LessEvent event;
    AddLetters(event, "a");  // the core's own, no module
    AddLetters(event, "bc", &pluginA);
    const int d = event.AddListener([](std::string& trace) { trace += 'd'; }, &pluginB);
    AddLetters(event, "e");

    event.DeleteListener(d + 100);
    EXPECT_EQ(Fire(event), "abcde") << "an unknown id changes nothing";

    // b and c were added under this handle and go together, while a, d and e stay.
    event.DeleteListenersOf(&pluginA);
    EXPECT_EQ(Fire(event), "ade");

    event.DeleteListener(d);
    EXPECT_EQ(Fire(event), "ae");

    // By now a and e are left, both added with a null module, so this call empties the event.
    event.DeleteListenersOf(nullptr);
    EXPECT_EQ(Fire(event), "") << "a null handle removes the core's and the application's listeners";
}

TEST(EventTest, IdsAreNeverReused)
{
    LessEvent event;
    const int first = event.AddListener([](std::string& trace) { trace += 'x'; });
    event.DeleteListener(first);
    const int second = event.AddListener([](std::string& trace) { trace += 'y'; });
    EXPECT_NE(first, second);
    // Were the first id handed out again, this second removal would take y away and the trace
    // would come back empty.
    event.DeleteListener(first);
    EXPECT_EQ(Fire(event), "y") << "removing a stale id must not hit the new listener";
}

TEST(EventTest, EmptyListenerIsSkippedOtherErrorsReachTheFiringCode)
{
    LessEvent event;
    AddLetters(event, "a");
    event.AddListener(LessEvent::Listener());
    AddLetters(event, "b");
    EXPECT_EQ(Fire(event), "ab");

    // This one is added last, so a and b have already run when it throws.
    event.AddListener([](std::string&) { throw std::runtime_error("listener failed"); });
    std::string trace;
    EXPECT_THROW(event(trace), std::runtime_error);
}

TEST(EventTest, ListenerMayRemoveItselfWhileTheEventFires)
{
    LessEvent event;
    // The listener captures the id by reference, because its value is known only once AddListener
    // has returned. By the first firing it is set.
    int id = -1;
    id = event.AddListener([&](std::string& trace) {
        trace += 'x';
        event.DeleteListener(id);
    });
    AddLetters(event, "y");
    EXPECT_EQ(Fire(event), "xy") << "the running call keeps the listeners it started with";
    EXPECT_EQ(Fire(event), "y");
}

// Plug-ins add and remove listeners while the scan fires on its own threads.
TEST(EventTest, FiringWhileOtherThreadsAddAndRemove)
{
    // The argument is atomic because four threads run the same listeners at once on one counter.
    Event<std::less<int>, std::atomic<int>&> event;
    std::atomic<bool> stop{false};
    std::atomic<int> calls{0};
    int module = 0;
    event.AddListener([](std::atomic<int>& counter) { ++counter; });

    std::vector<std::thread> firing;
    for (int i = 0; i < 4; ++i) {
        firing.emplace_back([&] {
            while (!stop)
                event(calls);
        });
    }
    // Keep changing the listeners until the firing threads have really run
    // alongside: on a machine with few cores they may start late.
    for (int round = 0; round < 2000 || calls < 1000; ++round) {
        // The two ways of removal take turns, by id in even rounds and by module in odd ones.
        // Either way the round's own listener is gone before the next round begins.
        const int id = event.AddListener([](std::atomic<int>& counter) { ++counter; }, &module);
        if (round % 2 == 0)
            event.DeleteListener(id);
        else
            event.DeleteListenersOf(&module);
    }
    // The firing threads use the event, the flag and the counter by reference, so they must be
    // joined before these locals go out of scope.
    stop = true;
    for (std::thread& thread : firing)
        thread.join();

    std::atomic<int> after{0};
    event(after);
    EXPECT_EQ(after, 1) << "only the listener that was never removed is left";
}

// One firing call per core event, so a test can see which of its listeners run.
struct CoreEventCase {
    const char* name;
    EventBase* event;
    // Adds a counting listener under the given module. It keeps a reference to calls, so the
    // counter must stay in place until the listener is removed.
    std::function<void(void* module, int& calls)> listen;
    std::function<void()> fire;
};

std::vector<CoreEventCase> CoreEventCases()
{
    static const Operation operation;
    static const ThreadInfo thread;
    static const PostInfo post;
    static const LzlInfo lzl;
    auto pre = [](OperationPreEvent& e, const char* name) {
        return CoreEventCase{
            name, &e,
            [&e](void* module, int& calls) { e.AddListener([&calls](const Operation&, int&) { ++calls; }, module); },
            [&e] {
                int result = 1;
                e(operation, result);
            }};
    };
    auto post_ = [](OperationPostEvent& e, const char* name) {
        return CoreEventCase{
            name, &e,
            [&e](void* module, int& calls) { e.AddListener([&calls](const Operation&, int) { ++calls; }, module); },
            [&e] { e(operation, 1); }};
    };
    auto start = [](StartEvent& e, const char* name) {
        return CoreEventCase{name, &e,
                             [&e](void* module, int& calls) { e.AddListener([&calls](int&) { ++calls; }, module); },
                             [&e] {
                                 int result = 1;
                                 e(result);
                             }};
    };
    auto end = [](EndEvent& e, const char* name) {
        return CoreEventCase{name, &e, [&e](void* module, int& calls) { e.AddListener([&calls] { ++calls; }, module); },
                             [&e] { e(); }};
    };
    auto check = [](auto& e, const auto& item, const char* name) {
        using Item = std::decay_t<decltype(item)>;
        return CoreEventCase{name, &e,
                             [&e](void* module, int& calls) {
                                 e.AddListener([&calls](const Item&, int&, QString&, int&, int&, int&) { ++calls; },
                                               module);
                             },
                             [&e, &item] {
                                 int result = 0, force = 0, pos = 0, length = 0;
                                 QString message;
                                 e(item, result, message, force, pos, length);
                             }};
    };
    return {
        pre(g_comfirmEvent, "g_comfirmEvent"),
        pre(g_preOperateEvent, "g_preOperateEvent"),
        pre(g_preBanEvent, "g_preBanEvent"),
        post_(g_postBanEvent, "g_postBanEvent"),
        pre(g_preDefriendEvent, "g_preDefriendEvent"),
        post_(g_postDefriendEvent, "g_postDefriendEvent"),
        pre(g_preDeleteEvent, "g_preDeleteEvent"),
        post_(g_postDeleteEvent, "g_postDeleteEvent"),
        check(g_checkThreadIllegalEvent, thread, "g_checkThreadIllegalEvent"),
        check(g_checkPostIllegalEvent, post, "g_checkPostIllegalEvent"),
        check(g_checkLzlIllegalEvent, lzl, "g_checkLzlIllegalEvent"),
        start(g_scanThreadStartEvent, "g_scanThreadStartEvent"),
        end(g_scanThreadEndEvent, "g_scanThreadEndEvent"),
        start(g_scanOnceStartEvent, "g_scanOnceStartEvent"),
        end(g_scanOnceEndEvent, "g_scanOnceEndEvent"),
        start(g_preScanAllThreadsEvent, "g_preScanAllThreadsEvent"),
        {"g_scanPostThreadStartEvent", &g_scanPostThreadStartEvent,
         [](void* module, int& calls) {
             g_scanPostThreadStartEvent.AddListener([&calls](int, int&) { ++calls; }, module);
         },
         [] {
             int result = 1;
             g_scanPostThreadStartEvent(0, result);
         }},
        {"g_scanPostThreadEndEvent", &g_scanPostThreadEndEvent,
         [](void* module, int& calls) { g_scanPostThreadEndEvent.AddListener([&calls](int) { ++calls; }, module); },
         [] { g_scanPostThreadEndEvent(0); }},
        {"g_preScanThreadEvent", &g_preScanThreadEvent,
         [](void* module, int& calls) {
             g_preScanThreadEvent.AddListener([&calls](int, const ThreadInfo&, int&) { ++calls; }, module);
         },
         [] {
             int result = 1;
             g_preScanThreadEvent(0, thread, result);
         }},
        {"g_scanPostPageEvent", &g_scanPostPageEvent,
         [](void* module, int& calls) {
             g_scanPostPageEvent.AddListener([&calls](int, const ThreadInfo&, int, int&) { ++calls; }, module);
         },
         [] {
             int result = 1;
             g_scanPostPageEvent(0, thread, 1, result);
         }},
        post_(g_postConfirmEvent, "g_postConfirmEvent"),
    };
}

TEST(CoreEventsTest, RegistryListsEveryCoreEventInOrder)
{
    std::vector<EventBase*> expected;
    for (const CoreEventCase& item : CoreEventCases())
        expected.push_back(item.event);
    // The vectors hold addresses, so a missing, an extra or a swapped event makes them differ.
    EXPECT_EQ(g_kvnCoreEvents, expected);
}

// What the plug-in host does before it unloads a plug-in: afterwards no
// event may call into the plug-in's code, and the others keep theirs.
TEST(CoreEventsTest, UnloadingAPluginThroughTheRegistryLeavesNoneOfItsListeners)
{
    int plugin = 0;
    int other = 0;
    const std::vector<CoreEventCase> cases = CoreEventCases();
    // Sized before any listener is added: the listeners keep references to the elements, and
    // growing the vector later could move them.
    std::vector<int> pluginCalls(cases.size(), 0);
    std::vector<int> otherCalls(cases.size(), 0);
    for (size_t i = 0; i < cases.size(); ++i) {
        cases[i].listen(&plugin, pluginCalls[i]);
        cases[i].listen(&other, otherCalls[i]);
    }

    // The removal goes through the registry and the firing below through the table, so an event
    // absent from the registry would still call the plug-in's listener and show a count of 1.
    for (EventBase* event : g_kvnCoreEvents)
        event->DeleteListenersOf(&plugin);
    for (const CoreEventCase& item : cases)
        item.fire();

    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(pluginCalls[i], 0) << cases[i].name;
        EXPECT_EQ(otherCalls[i], 1) << cases[i].name;
    }
    // The counters end with this test but the events do not, so a listener left behind would write
    // to freed memory at the next firing.
    for (EventBase* event : g_kvnCoreEvents)
        event->DeleteListenersOf(&other);
}

}  // namespace
