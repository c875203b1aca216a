/*
 * Builds the seeded forum's text by joining random picks from fixed word tables. Ordinary titles,
 * sentences and names use one set of tables, spam another, and the spam makers must agree with the
 * keyword and pattern lists handed out here. All randomness comes from the caller's Random, so
 * adding or removing a draw shifts whatever is generated from it afterwards.
 */
#include "TextGen.h"

namespace forumsim {

namespace {

const char* const OPENERS[] = {
    "今天", "刚才", "周末", "昨晚", "早上", "下班后", "放假时", "最近", "中午", "傍晚",
};
const char* const SUBJECTS[] = {
    "楼主", "我家猫", "同事", "室友", "我妈", "小区门口的店", "新买的锅", "这部剧", "那家面馆", "老板",
    "隔壁大爷", "这款游戏", "我的自行车", "图书馆", "地铁站", "这首歌", "学校食堂", "我们班长",
};
const char* const PREDICATES[] = {
    "做了一道红烧肉", "去公园散步", "看完了一本小说", "学会了包饺子", "换了新发型", "排了半小时队",
    "终于通关了", "又涨价了", "味道还不错", "推荐了一部电影", "下了一场大雨", "养了一盆多肉",
    "去海边拍照", "修好了水龙头", "尝试做蛋糕", "报名了跑步比赛", "收拾了一下房间", "买到了打折的水果",
};
// Each ending brings its own punctuation, since MakeSentence joins the parts without separators.
const char* const ENDINGS[] = {
    "，大家觉得怎么样？", "，感觉挺开心的。", "，有没有一样的？", "，求推荐！", "，记录一下。",
    "，心情很好。", "，下次还去。", "，真是没想到。", "。", "，分享给大家。",
};
const char* const TITLE_HEADS[] = {
    "求助", "分享", "闲聊", "晒图", "讨论", "吐槽", "请教", "日常", "新人报到", "经验贴",
};
const char* const REPLIES[] = {
    "顶一下", "说得对", "楼主好人", "哈哈哈哈", "同问", "学到了", "支持", "马克一下", "前排",
    "好看", "羡慕", "确实如此", "路过看看", "这个不错", "我也想去", "加油",
};
const char* const NAME_HEADS[] = {
    "清风", "明月", "阿狸", "小白", "星河", "木子", "南山", "北海", "云朵", "橘子",
    "青柠", "米粒", "夏天", "听雨", "墨白", "安然", "晚风", "桃子", "山海", "白鹿",
};
const char* const NAME_TAILS[] = {
    "同学", "乐园", "小站", "爱吃鱼", "不说话", "在路上", "的猫", "酱", "君", "啊",
};
const char* const LATIN_HEADS[] = {
    "sky", "momo", "lucky", "tiger", "kiki", "leo", "nana", "coco", "zed", "yoyo",
};
const char* const EMOJI[] = {"💫", "🌸", "🍀", "✨", "🐱"};
const char* const SIGNATURES[] = {
    "生活不止眼前的苟且", "慢慢来，比较快", "今天也要开心", "热爱可抵岁月漫长", "保持好奇心",
};

// Spam: keywords and the shapes of the patterns below.
const std::vector<std::string> KEYWORDS = {
    "加微信", "代开发票", "兼职日结", "刷单返利", "免费领取", "出售账号", "私聊有惊喜",
};
// The class [:：] holds a full-width colon, which is three bytes in UTF-8, so an engine must match
// characters rather than bytes. MakeSpamText has one case per pattern, in this order; change both
// together.
const std::vector<std::string> PATTERNS = {
    "QQ[:：]?\\d{6,11}",
    "[Vv]信[:：][A-Za-z0-9_]{5,}",
    "1[3-9]\\d{9}",
    "www\\.[a-z0-9]+\\.(com|net|cn)",
};
// Each entry needs one %s: Format fills only the first, and without any its replace call throws
// std::out_of_range.
const char* const KEYWORD_WRAPS[] = {
    "%s，日赚三百不是梦", "想要的%s", "%s，名额有限", "%s，速来", "全网最低价，%s",
};
const char* const LOWLEVEL_TEXTS[] = {
    "看看这个", "好东西分享", "戳进来", "有需要的看", "进来瞧瞧",
};

std::string Format(const char* pattern, const std::string& value) {
    std::string out(pattern);
    auto at = out.find("%s");
    out.replace(at, 2, value);
    return out;
}

// The first digit is never 0, so the number keeps its full length when read as a value.
std::string Digits(Random& rng, int count) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += static_cast<char>('0' + (i == 0 ? rng.Between(1, 9) : rng.Between(0, 9)));
    return out;
}

std::string Letters(Random& rng, int count) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += static_cast<char>('a' + rng.Below(26));
    return out;
}

}  // namespace

std::string MakeTitle(Random& rng) {
    std::string title = "【";
    title += rng.Pick(TITLE_HEADS);
    title += "】";
    title += rng.Pick(SUBJECTS);
    title += rng.Pick(PREDICATES);
    return title;
}

// Three in ten are a short stock reply; the rest chain opener, subject, predicate and ending.
std::string MakeSentence(Random& rng) {
    if (rng.Chance(0.3))
        return rng.Pick(REPLIES);
    std::string s = rng.Pick(OPENERS);
    s += rng.Pick(SUBJECTS);
    s += rng.Pick(PREDICATES);
    s += rng.Pick(ENDINGS);
    return s;
}

std::string MakeUserName(Random& rng, size_t index) {
    // The index keeps names unique; written as letters, so that no user
    // name looks like a phone number or a QQ number.
    std::string suffix;
    // Writes the index in base 26, lowest digit first: 0 gives a, 25 gives z, 26 gives ab. The do
    // loop gives index 0 a letter too.
    size_t n = index;
    do {
        suffix += static_cast<char>('a' + n % 26);
        n /= 26;
    } while (n > 0);
    if (rng.Chance(0.3))
        return std::string(rng.Pick(LATIN_HEADS)) + "_" + suffix;
    return std::string(rng.Pick(NAME_HEADS)) + rng.Pick(NAME_TAILS) + suffix;
}

// Keeps the user name in 60% of cases; of the other 40%, three in ten get an emoji, about 12% of
// all. Nicknames may repeat, as no index goes in.
std::string MakeNickname(Random& rng, const std::string& name) {
    if (rng.Chance(0.6))
        return name;
    if (rng.Chance(0.3))
        return std::string(rng.Pick(EMOJI)) + rng.Pick(NAME_HEADS);
    return std::string(rng.Pick(NAME_HEADS)) + rng.Pick(NAME_HEADS);
}

std::string MakeSignature(Random& rng) { return rng.Pick(SIGNATURES); }

// Both lists are built during static initialisation, so another file's static initialiser must not
// rely on them.
const std::vector<std::string>& SpamKeywords() { return KEYWORDS; }
const std::vector<std::string>& SpamPatterns() { return PATTERNS; }

std::string MakeSpamText(Random& rng, SpamKind kind) {
    switch (kind) {
    case SpamKind::Keyword:
        return Format(rng.Pick(KEYWORD_WRAPS), rng.Pick(KEYWORDS));
    case SpamKind::Regex:
        // Lengths are chosen to fit the patterns: 8 to 10 digits lie within 6 to 11, 3 letters and
        // 4 digits exceed the minimum of 5, and 1, a digit from 3 to 9 and 9 more make 11.
        switch (rng.Below(4)) {
        case 0: return "有意者联系QQ：" + Digits(rng, static_cast<int>(rng.Between(8, 10)));
        case 1: return "详情请咨询V信：" + Letters(rng, 3) + Digits(rng, 4);
        case 2: return "客服热线1" + std::to_string(rng.Between(3, 9)) + Digits(rng, 9);
        default: return "官网www." + Letters(rng, 6) + ".com";
        }
    // Also reached for None, so callers should ask only for spam kinds.
    default:
        return rng.Pick(LOWLEVEL_TEXTS);
    }
}

// The .example ending is reserved and never belongs to a real site.
std::string MakeSpamLink(Random& rng) { return "http://tuiguang-" + Letters(rng, 5) + ".example/" + Letters(rng, 6); }

}  // namespace forumsim
