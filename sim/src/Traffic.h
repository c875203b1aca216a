#pragma once
// The traffic generator's clock: one item every 60 / rate seconds on its own
// thread, the rate changeable while it runs. What an item is, is decided by
// the callback (Simulator::Impl::ProduceTrafficItem).

#include "Faults.h"

#include <atomic>
#include <functional>
#include <thread>

namespace forumsim {

class Traffic {
public:
    using Producer = std::function<void()>;

    explicit Traffic(Producer producer) : m_producer(std::move(producer)) {}
    ~Traffic() { Stop(); }

    void Start(double perMinute);
    void Stop();  // joins the thread
    void SetRate(double perMinute) { m_rate.store(perMinute); }
    double Rate() const { return m_rate.load(); }

private:
    void Run();

    Producer m_producer;
    std::atomic<double> m_rate{0.0};
    Sleeper m_sleeper;
    std::thread m_thread;
};

}  // namespace forumsim
