/*
 * Fills a plan with options and rules that match the spam a simulator publishes in its profile.
 * Each keyword and contact pattern becomes a rule of its own, followed by fixed rules for
 * promotion links and for links posted by low-level accounts. Picture and QR-code rules are added
 * only when their condition type is registered and there is a picture or address to look for, so
 * the number of rules varies.
 */
#include <demo/DemoPlan.h>

#include <base/Plan.h>

#include <core/Condition.h>
#include <core/ImageCondition.h>
#include <core/KeywordCondition.h>
#include <core/LevelCondition.h>
#include <core/QRCodeCondition.h>

#include <memory>

namespace {

std::shared_ptr<CConditionParam> Keyword(int range, const QString& text, bool isRegex)
{
    auto keyword = std::make_shared<CKeywordParam>();
    keyword->m_range = range;
    keyword->m_keyword.Set(text, isRegex, false);
    return keyword;
}

CIllegalRule Rule(const QString& name, std::vector<std::shared_ptr<CConditionParam>> conditions)
{
    CIllegalRule rule;
    rule.m_name = name;
    rule.m_conditions = std::move(conditions);
    return rule;
}

}  // namespace

void MakeDemoPlan(CPlan& plan, const forumsim::SpamProfile& spam, const QString& referencePicture, int scanInterval)
{
    // Defaults go first, as they would otherwise overwrite the options set below.
    plan.UseDefault();
    // Held until the function returns, so that no other holder of this lock meets a plan with only
    // some of its rules.
    std::lock_guard<std::mutex> lock(plan.m_optionsLock);
    *plan.m_scanInterval = scanInterval;
    *plan.m_threadCount = 3;
    // A thread seen for the first time is read to its first page.
    *plan.m_scanPageCount = 20;
    *plan.m_delete = 1;
    *plan.m_banID = 1;
    *plan.m_banTrigCount = 1;
    *plan.m_banReason = QStringLiteral("发布广告");
    *plan.m_deleteInterval = 0.0f;
    // Every operation is confirmed, and the demo answers yes.
    *plan.m_confirm = 1;

    std::vector<CIllegalRule>& rules = *plan.m_illegalRules;
    for (const std::string& keyword : spam.keywords) {
        const QString text = QString::fromStdString(keyword);
        rules.push_back(Rule(QStringLiteral("广告：") + text, {Keyword(CKeywordParam::ALL_CONTENT, text, false)}));
    }
    for (const std::string& pattern : spam.patterns) {
        // The group keeps a pattern such as a|b whole; without it the look-behind would guard only
        // a and the look-ahead only b. With the pattern [0-9]{5}, the number 12345 is found on its
        // own but not inside 9123456.
        const QString text = QString::fromStdString(pattern);
        // Content is the pages' markup, full of ids and addresses: a number
        // inside a longer one is no phone or QQ number.
        rules.push_back(Rule(QStringLiteral("联系方式：") + text,
                             {Keyword(CKeywordParam::ALL_CONTENT,
                                      QStringLiteral("(?<![0-9])(?:") + text + QStringLiteral(")(?![0-9])"), true)}));
    }
    rules.push_back(Rule(QStringLiteral("推广链接"),
                         {Keyword(CKeywordParam::ALL_CONTENT, QStringLiteral("https?://tuiguang-[a-z]+\\.example"), true)}));
    // This rule has two conditions, a level of at most 1 and a link in the post. In the pattern,
    // [^>]* keeps the search inside one tag, so an href further on is not taken for the link's
    // own.
    auto level = std::make_shared<CLevelParam>();
    level->m_operator = CLevelParam::LESS_EQUAL;
    level->m_level = 1;
    rules.push_back(Rule(QStringLiteral("一级号发链接"),
                         {level, Keyword(CKeywordParam::POST_CONTENT, QStringLiteral("<a [^>]*href=\"https?://"), true)}));
    if (!referencePicture.isEmpty() && CCondition::IsRegistered(CImageCondition::Name())) {
        auto picture = std::make_shared<CImageParam>();
        picture->m_imagePath = referencePicture;
        picture->m_algorithm = CImageParam::MATCH_TEMPLATE;
        picture->m_threshold = 0.05;
        // Called after the path is set, because the parameter is all that it is given to work
        // from.
        CImageCondition::UpdateImage(*picture);
        rules.push_back(Rule(QStringLiteral("广告图片"), {picture}));

        // The same picture re-encoded, resized, cropped or marked, which
        // pixels no longer find.
        auto copies = std::make_shared<CImageParam>();
        copies->m_imagePath = referencePicture;
        copies->m_algorithm = CImageParam::PERCEPTUAL_HASH;
        // A hash distance, not comparable with the 0.05 used for template matching above.
        copies->m_threshold = CImageParam::DEFAULT_HASH_DISTANCE;
        CImageCondition::UpdateImage(*copies);
        rules.push_back(Rule(QStringLiteral("广告图片（转载）"), {copies}));
    }
    if (!spam.chatGroupUrl.empty() && CCondition::IsRegistered(CQRCodeCondition::Name())) {
        auto code = std::make_shared<CQRCodeParam>();
        // The address is plain text and not a pattern, so its dots and question marks stand for
        // themselves.
        code->m_keyword.Set(QString::fromStdString(spam.chatGroupUrl), false, true);
        rules.push_back(Rule(QStringLiteral("二维码引流进群"), {code}));
    }
}
