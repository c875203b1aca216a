#pragma once
// The pictures that could not be downloaded on one thread while a watch
// lives. Judging an item downloads its pictures deep inside the rule
// listeners; a picture that does not come leaves the item judged without
// it. The scan judges each item inside a watch, so that such an item is
// reported and its thread read again, instead of passing for a clean one.
//
// The watch in force is kept per thread: the listeners' calls have fixed
// forms that no report could travel through.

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

    // The worst that happened to a download so far.
    Missed Worst() const { return m_worst; }

    // For the picture cache: a download on the calling thread brought no picture.
    static void Report(Missed missed);

private:
    CImageDownloadWatch* m_outer;
    Missed m_worst = NOTHING_MISSED;
};
