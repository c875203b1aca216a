/*
 * Checks that a plan loaded from XML text yields the right option values, and that loading or
 * changing a plan affects the rest of the program only when it should. LoadPlan wraps option
 * elements in a document and loads it; a table of defaults and sample values drives one loop,
 * reading options back as text so that numbers and strings fit the same rows. Later tests make a
 * plan current through CurrentConfig, since the reader selection and the judging events are shared
 * by the whole process.
 */
#include "CoreTestSupport.h"

#include <core/CoreEvents.h>
#include <core/KVNCoreConfig.h>

#include <forumlink/TiebaClawerProxy.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>

using namespace core_test;

namespace {

// True means only that the document was loaded. A value out of range still loads, so callers must
// look at the option itself.
bool LoadPlan(CKVNCoreConfig& config, const std::string& body)
{
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Plan>" + body + "</Plan>";
    return config.LoadFromString(xml.data(), xml.size());
}

std::string Element(const char* name, const QString& value)
{
    QString text = value;
    // The ampersand must go first. Done last, it would escape the entities just written, and a
    // less-than sign would come out as &amp;lt; instead of &lt;.
    text.replace('&', QStringLiteral("&amp;"))
        .replace('<', QStringLiteral("&lt;"))
        .replace('>', QStringLiteral("&gt;"));
    return std::string("<") + name + ">" + text.toStdString() + "</" + name + ">";
}

// A row with rejected values needs at least one accepted value, and the last of these must differ
// from the default, or the fall back to the default could not be seen.
struct OptionCase {
    const char* element;
    std::function<QString(const CKVNCoreConfig&)> value;
    QString defaultValue;
    std::vector<QString> accepted;
    std::vector<QString> rejected;
};

QString Text(int value)
{
    return QString::number(value);
}

QString Text(float value)
{
    return QString::number(double(value));
}

// Captures a member pointer rather than an option, so one row can read both a fresh and a loaded
// plan.
template <class T>
std::function<QString(const CKVNCoreConfig&)> Of(const COption<T> CKVNCoreConfig::*option)
{
    return [option](const CKVNCoreConfig& config) { return Text(*(config.*option)); };
}

std::function<QString(const CKVNCoreConfig&)> OfText(const COption<QString> CKVNCoreConfig::*option)
{
    return [option](const CKVNCoreConfig& config) { return *(config.*option); };
}

// Has to stay above OPTION_CASES, whose rows copy it: within a source file such objects are
// initialised in order of definition.
const std::vector<QString> ANY_INT = {"0", "1", "7"};

// Samples probe the limits: ScanInterval takes 0 and 600 but not -1 or 601, while BanDuration
// takes 1, 3 and 10 but not 2. BanReason has outer spaces and markup characters, which must
// survive loading.
const OptionCase OPTION_CASES[] = {
    {"ScanInterval", Of(&CKVNCoreConfig::m_scanInterval), "5", {"0", "600"}, {"-1", "601"}},
    {"OnlyScanTitle", Of(&CKVNCoreConfig::m_onlyScanTitle), "0", ANY_INT, {}},
    {"ScanPageCount", Of(&CKVNCoreConfig::m_scanPageCount), "1", {"1", "50"}, {"0", "-3"}},
    {"BriefLog", Of(&CKVNCoreConfig::m_briefLog), "0", ANY_INT, {}},
    {"ThreadCount", Of(&CKVNCoreConfig::m_threadCount), "2", {"1", "16"}, {"0", "17"}},
    {"ClawerInterface", Of(&CKVNCoreConfig::m_clawerInterface), "0", {"0", "1"}, {"2", "-1"}},
    {"Delete", Of(&CKVNCoreConfig::m_delete), "1", ANY_INT, {}},
    {"BanID", Of(&CKVNCoreConfig::m_banID), "0", ANY_INT, {}},
    {"Defriend", Of(&CKVNCoreConfig::m_defriend), "0", ANY_INT, {}},
    {"DeleteInterval", Of(&CKVNCoreConfig::m_deleteInterval), "2.5", {"0", "0.5", "60"}, {"61", "-0.1"}},
    {"BanDuration", Of(&CKVNCoreConfig::m_banDuration), "1", {"1", "3", "10"}, {"2", "0", "11"}},
    {"BanReason", OfText(&CKVNCoreConfig::m_banReason), "", {" 广告 <b> & 刷屏 "}, {}},
    {"BanTrigCount", Of(&CKVNCoreConfig::m_banTrigCount), "1", {"1", "99"}, {"0", "-2"}},
    {"DefriendTrigCount", Of(&CKVNCoreConfig::m_defriendTrigCount), "5", {"1", "20"}, {"0", "-5"}},
    {"Confirm", Of(&CKVNCoreConfig::m_confirm), "1", ANY_INT, {}},
    {"ClientBanInterface", Of(&CKVNCoreConfig::m_clientBanInterface), "0", ANY_INT, {}},
    {"RetryRefusedOperations", Of(&CKVNCoreConfig::m_retryRefusedOperations), "1", ANY_INT, {}},
};

TEST(CoreConfigTest, EveryOptionHasItsDefaultAndRefusesWhatItsCheckRejects)
{
    for (const OptionCase& c : OPTION_CASES) {
        SCOPED_TRACE(c.element);
        CKVNCoreConfig fresh("Plan");
        EXPECT_EQ(c.value(fresh), c.defaultValue) << "fresh";

        CKVNCoreConfig config("Plan");
        for (const QString& accepted : c.accepted) {
            ASSERT_TRUE(LoadPlan(config, Element(c.element, accepted)));
            EXPECT_EQ(c.value(config), accepted) << "accepted " << accepted.toStdString();
        }
        for (const QString& rejected : c.rejected) {
            // Start from an accepted value so a rejection visibly returns to the default.
            ASSERT_TRUE(LoadPlan(config, Element(c.element, c.accepted.back())));
            ASSERT_TRUE(LoadPlan(config, Element(c.element, rejected)));
            EXPECT_EQ(c.value(config), c.defaultValue) << "rejected " << rejected.toStdString();
        }
    }
    CKVNCoreConfig fresh("Plan");
    EXPECT_TRUE(fresh.m_illegalRules->empty());
    EXPECT_TRUE(fresh.m_trustedRules->empty());
    EXPECT_TRUE(fresh.m_trustedThreads->empty());
}

TEST(CoreConfigTest, APlanWrittenBeforeTheRetryOptionExistedRetries)
{
    CKVNCoreConfig config("Plan");
    // Moves the option off its default of 1 first; otherwise the final check would also pass if
    // loading merely kept the old value.
    ASSERT_TRUE(LoadPlan(config, "<RetryRefusedOperations>0</RetryRefusedOperations>"));
    ASSERT_EQ(*config.m_retryRefusedOperations, 0);
    // Such a file names every option but this one.
    ASSERT_TRUE(LoadPlan(config, "<ClientBanInterface>0</ClientBanInterface><Confirm>1</Confirm>"));
    EXPECT_EQ(*config.m_retryRefusedOperations, 1);
}

TEST(CoreConfigTest, OnlyTheCurrentConfigurationChoosesTheReader)
{
    std::atomic<int>& selector = TiebaClawerProxy::GetInstance().m_interface;
    const int before = selector;
    CKVNCoreConfig current("Plan");
    CKVNCoreConfig edited("Plan");
    {
        CurrentConfig guard(current);
        ASSERT_TRUE(LoadPlan(current, "<ClawerInterface>1</ClawerInterface>"));
        EXPECT_EQ(selector, TiebaClawerProxy::CLIENT_INTERFACE);

        // 0 would select the web reader, so a selector still on the client one shows that this
        // load did not touch it.
        ASSERT_TRUE(LoadPlan(edited, "<ClawerInterface>0</ClawerInterface>"));
        EXPECT_EQ(selector, TiebaClawerProxy::CLIENT_INTERFACE) << "a plan being edited leaves the reader alone";

        current.UseDefault();
        EXPECT_EQ(selector, TiebaClawerProxy::WEB_INTERFACE);
    }
    selector = before;
}

// The settings window replaces the live plan while the scan judges items.
TEST(CoreConfigTest, RuleListenerWaitsUntilAPlanChangeIsComplete)
{
    CKVNCoreConfig config("Plan");
    config.m_illegalRules->push_back(MakeRule<CIllegalRule>(
        QStringLiteral("旧规则"), {Keyword(CKeywordParam::ALL_CONTENT, QStringLiteral("广告"))}));
    CurrentConfig guard(config);
    const PostInfo post = Post(QStringLiteral("3"), QStringLiteral("广告"));

    config.OnChange();
    auto judging = std::async(std::launch::async, [&post] {
        int result = 0, force = 0, pos = 0, length = 0;
        QString message;
        g_checkPostIllegalEvent(post, result, message, force, pos, length);
        return message;
    });
    EXPECT_EQ(judging.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout)
        << "the listener must not judge against a plan in the middle of its change";
    config.m_illegalRules->clear();
    // Same keyword as the old rule, so the post matches under either plan and only the name in the
    // message tells which one was judged.
    config.m_illegalRules->push_back(MakeRule<CIllegalRule>(
        QStringLiteral("新规则"), {Keyword(CKeywordParam::ALL_CONTENT, QStringLiteral("广告"))}));
    // Ends the change begun by OnChange and lets the listener go on. It must come before get(),
    // which would otherwise wait forever.
    config.PostChange();

    EXPECT_EQ(judging.get(), QStringLiteral("<font color=red> 触发违规规则 </font>新规则"));
}

}  // namespace
