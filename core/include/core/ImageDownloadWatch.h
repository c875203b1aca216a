#pragma once
// The pictures that could not be downloaded on one thread while a watch
// lives. Judging an item downloads its pictures deep inside the rule
// listeners; a picture that does not come leaves the item judged without
// it. The scan judges each item inside a watch, so that such an item is
// reported and its thread read again, instead of passing for a clean one.
// A picture that failed under a watch is not asked for again while that
// watch lives: every image rule of the plan, and every item of a thread that
// shows the same picture (the author's portrait), would otherwise wait out
// the time limit on it once more.
//
// The watch in force is kept per thread: the listeners' calls have fixed
// forms that no report could travel through.

#include <QString>

#include <map>

class CImageDownloadWatch {
public:
    enum Missed {
        NOTHING_MISSED = 0,
        DOWNLOAD_FAILED = 1,     // no answer, a broken connection, an empty body
        DOWNLOAD_TIMED_OUT = 2,  // the picture host did not answer in time
    };

    // Watches the calling thread until destroyed. Watches nest; what the
    // inner one saw is added to the outer one at its end.
    CImageDownloadWatch();
    ~CImageDownloadWatch();
    CImageDownloadWatch(const CImageDownloadWatch&) = delete;
    CImageDownloadWatch& operator=(const CImageDownloadWatch&) = delete;

    // The worst that happened to a download under this watch so far.
    Missed Worst() const { return m_worst; }

    // For the picture cache. True when url already failed under the watches
    // of the calling thread: it counts as missed again, without a download.
    static bool MissedBefore(const QString& url);
    // A download of url on the calling thread brought no picture.
    static void Report(const QString& url, Missed missed);

private:
    void Note(const QString& url, Missed missed);

    CImageDownloadWatch* m_outer;
    Missed m_worst = NOTHING_MISSED;
    std::map<QString, Missed> m_missed;
};
