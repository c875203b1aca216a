#pragma once
// A stop switch for requests. Whoever owns a piece of work that talks to the
// service (the scan engine, the operation engine) owns one switch and binds
// the threads doing that work to it with a Scope. Stop then aborts every
// request those threads have in flight, at once rather than at the end of
// the request's time limit, and every request they start afterwards ends
// before it is sent, until Reset.
//
// A stopped request ends as one that timed out: "timeout" from the text
// functions, REQUEST_TIMEOUT from HTTPGetRaw. Every caller already treats
// that answer as "nothing read, nothing done", which is what a stop means.
//
// The binding is the only state kept per thread: the readers and the forum
// context make their requests deep inside calls whose forms are fixed, so
// the switch travels with the thread instead of through every call.

#include <atomic>
#include <mutex>
#include <vector>

class CRequestStop {
public:
    CRequestStop() = default;
    CRequestStop(const CRequestStop&) = delete;
    CRequestStop& operator=(const CRequestStop&) = delete;
    ~CRequestStop() = default;

    // Any thread. Wakes every transfer waiting under this switch.
    void Stop();
    // Lets requests through again; for the owner, once the work it stopped
    // has ended.
    void Reset();
    bool IsStopped() const { return m_stopped.load(); }

    // While it lives, the requests of the thread that made it obey stop.
    // Scopes nest; the innermost is in force.
    class Scope {
    public:
        explicit Scope(CRequestStop& stop);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        CRequestStop* m_outer;
    };

    // The switch the calling thread's requests obey; null when none.
    static CRequestStop* Current();

private:
    // The HTTP client's wait for one transfer, which registers itself here
    // so that Stop can wake it.
    friend class CRequestWait;
    // False, registering nothing, when the switch is already stopped.
    bool Attach(void* multi);
    void Detach(void* multi);

    std::atomic<bool> m_stopped{false};
    std::mutex m_lock;
    // The curl multi handles of the transfers under way; guarded by m_lock,
    // which Detach takes too, so no handle is woken after it is gone.
    std::vector<void*> m_waiting;
};
