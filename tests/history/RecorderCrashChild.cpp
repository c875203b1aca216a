// A scan pass that never ends, recorded: the parent test kills it with
// SIGKILL while it writes. Each line on standard output says how many
// records are on the disk for certain.

#include <history/HistoryRecorder.h>

#include <core/CoreEvents.h>

#include <QString>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    CHistoryRecorder::Settings settings;
    settings.path = QString::fromLocal8Bit(argv[1]);
    settings.forum = QStringLiteral("测试");
    settings.batchRecords = 50;
    CHistoryRecorder recorder(std::move(settings));
    if (!recorder.Recording())
        return 1;
    int go = 1;
    g_scanOnceStartEvent(go);
    // Bounded, should the parent never come to kill it.
    for (int i = 0; i < 2000000; ++i) {
        PostInfo post;
        post.tid = QString::number(i / 30);
        post.pid = QString::number(i);
        post.floor = QString::number(i % 30 + 2);
        post.content = QStringLiteral("第%1条回复，加微信").arg(i);
        int result = i % 2;
        QString message = result ? QStringLiteral("<font color=red> 触发违规规则 </font>微信") : QString();
        int force = 0;
        int pos = 0;
        int length = 0;
        g_checkPostIllegalEvent(post, result, message, force, pos, length);
        if (i % 100 == 99) {
            recorder.Flush();
            if (std::printf("%llu\n", static_cast<unsigned long long>(recorder.Count().written)) < 0 ||
                std::fflush(stdout) != 0)
                return 1;
        }
    }
    return 0;
}
