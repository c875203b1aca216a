// Words for the service's moderation result codes.

#include <forumlink/TiebaOperate.h>

#include <iterator>

namespace {

struct ErrorText {
    const char* code;
    const char* text;
};

// Codes stay text, the form OperationResult returns; it makes "-65536" itself when the request
// timed out.
const ErrorText ERROR_TEXTS[] = {
    {"-65536", "超时"},
    {"-1", "权限不足"},
    {"4", "参数校验失败"},
    {"11", "度娘抽了"},
    {"14", "已被系统封禁"},
    {"12", "已被系统封禁"},
    {"74", "用户不存在(可能帖子已被删且用户已退出本吧会员且用户已隐藏动态)"},
    {"77", "操作失败"},
    {"78", "参数错误"},
    {"308", "你被封禁或失去权限"},
    {"871", "高楼不能删"},
    {"872", "精品贴不能删"},
    {"890", "贴子已删"},
    {"4011", "需要验证码(操作太快？)"},
};

} // namespace

QString GetTiebaErrorText(const QString& errorCode)
{
    // The match is exact. "0", the code for success, has no row and gets the fallback text, as an
    // empty code does.
    for (const ErrorText& entry : ERROR_TEXTS) {
        if (errorCode == QLatin1String(entry.code))
            return QString::fromUtf8(entry.text);
    }
    return QStringLiteral("未知错误");
}
