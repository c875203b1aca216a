#pragma once
// Answers of the service saved to a file, read by the program's own readers
// exactly as a scan reads them.

#include <forumlink/TBObject.h>

#include <QString>

#include <optional>
#include <vector>

enum class AnswerKind { WEB_THREADS, WEB_POSTS, WEB_LZL, CLIENT_THREADS, CLIENT_POSTS };

// "web-threads", "web-posts", "web-lzl", "client-threads", "client-posts".
std::optional<AnswerKind> ParseAnswerKind(const QString& name);
QString AnswerKindNames();
// Told from the text's shape; nullopt when it fits none.
std::optional<AnswerKind> DetectAnswerKind(const QString& text);

struct AnswerItems {
    std::vector<ThreadInfo> threads;
    std::vector<PostInfo> posts;
    std::vector<LzlInfo> lzls;
};

struct AnswerContext {
    // The thread the answer belongs to; found in the answer when empty.
    QString tid;
    QString page = QStringLiteral("1");
    // web-lzl: the post page the sub-posts hang under, for their floors.
    QString postPageFile;
};

// The file's text: UTF-8, or GB18030 for the pages served in GBK. nullopt
// with error set when it cannot be read.
std::optional<QString> ReadAnswerFile(const QString& path, QString* error);

// False with error set when the text holds no answer of that kind.
bool ReadAnswer(AnswerKind kind, const QString& text, const AnswerContext& context, AnswerItems& items,
                QString* error);
