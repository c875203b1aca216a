#pragma once
// Value objects of a thread, a post (floor) and a sub-post, as the readers
// deliver them. Ids and counts stay decimal text, exactly as the service
// sends them.

#include <QString>

#include <cstdint>

class TBObject {
public:
    enum TBObjectType {
        THREAD_OBJECT = 0,
        POST_OBJECT = 1,
        LZL_OBJECT = 2,
    };

    explicit TBObject(TBObjectType type) : objectType(type) {}
    TBObject(const TBObject&) = default;
    TBObject(TBObject&&) noexcept = default;
    TBObject& operator=(const TBObject&) = default;
    TBObject& operator=(TBObject&&) noexcept = default;
    // Operations own their item through a TBObject pointer.
    virtual ~TBObject() = default;

    // The text content rules see.
    virtual QString GetContent() const = 0;

    TBObjectType objectType;
    QString rawSource;
    QString tid;
    QString authorName;
    QString authorNameShow;
    QString authorId;
    QString authorPortraitUrl;
    // Seconds since 1970-01-01 00:00 UTC; 0 when the source gives no time.
    int64_t createTime = 0;
};

class ThreadInfo : public TBObject {
public:
    ThreadInfo() : TBObject(THREAD_OBJECT) {}
    QString GetContent() const override { return title + QStringLiteral("\r\n") + summary; }

    QString replyNum;
    QString title;
    QString summary;
    QString lastReplyer;
};

class PostInfo : public TBObject {
public:
    PostInfo() : TBObject(POST_OBJECT) {}
    QString GetContent() const override { return content; }

    QString pid;
    QString floor;
    QString levelId;
    QString content;
};

class LzlInfo : public TBObject {
public:
    LzlInfo() : TBObject(LZL_OBJECT) {}
    QString GetContent() const override { return content; }

    QString commentId;
    QString floor;
    QString content;
};

struct AdditionalThreadInfo {
    QString pageSource;
    QString fid;
    QString totalPage;
};
