// forumsim-loadprobe: how many pages a second the simulator answers.
//
//   forumsim-loadprobe [--url http://127.0.0.1:PORT] [--threads 10000]
//                      [--clients 8] [--seconds 5] [--keep-alive]
//
// Without --url it seeds and starts a simulator in this process (client and
// server then share the machine). To measure the server on two cores, start
// `taskset -c 0,1 forumsim --threads 10000 --print-port` and point --url at
// it from other cores. Half the requests read thread-list pages, half post
// pages, each on a fresh connection unless --keep-alive is given (the
// Korvane client opens one connection per request).

#include <forumsim/Simulator.h>

#include <httplib.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Options {
    std::string url;
    int threads = 10000;
    int clients = 8;
    double seconds = 5;
    bool keepAlive = false;
};

// Later options override earlier ones. An unknown option or a missing value ends the program with
// status 2.
Options Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Moves the outer loop's index forward, so the value is not read again as an option.
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << a << " needs a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--url")
            o.url = next();
        else if (a == "--threads")
            o.threads = std::atoi(next().c_str());
        else if (a == "--clients")
            o.clients = std::atoi(next().c_str());
        else if (a == "--seconds")
            o.seconds = std::atof(next().c_str());
        else if (a == "--keep-alive")
            o.keepAlive = true;
        else {
            std::cerr << "unknown option " << a << "\n";
            std::exit(2);
        }
    }
    return o;
}

// Works on the bytes of the UTF-8 text: 吧 is E5 90 A7 and becomes %E5%90%A7. The unsigned type
// keeps isalnum defined and the shift within the table for bytes above 127.
std::string PercentEncode(const std::string& s) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Returns an empty list when the request fails, which main treats the same as a forum without
// threads.
std::vector<uint64_t> ThreadIds(const std::string& url) {
    httplib::Client client(url);
    client.set_read_timeout(60);
    auto res = client.Get("/__sim/threads");
    std::vector<uint64_t> ids;
    if (!res)
        return ids;
    // Every "tid":<digits> member of the answer, in order.
    const std::string key = "\"tid\":";
    // The search goes on from behind the key just found, so each pass moves forward and the loop
    // ends.
    for (size_t at = res->body.find(key); at != std::string::npos; at = res->body.find(key, at)) {
        at += key.size();
        size_t end = at;
        while (end < res->body.size() && res->body[end] >= '0' && res->body[end] <= '9')
            ++end;
        // A key with no digits after it is skipped, which also keeps stoull from throwing on an
        // empty string.
        if (end > at)
            ids.push_back(std::stoull(res->body.substr(at, end - at)));
    }
    return ids;
}

}  // namespace

int main(int argc, char** argv) {
    Options o = Parse(argc, argv);
    // Stays empty when --url is given. Otherwise it lives until main returns, after all clients
    // have been joined.
    std::unique_ptr<forumsim::Simulator> sim;
    std::string forumName = "模拟吧";
    if (o.url.empty()) {
        forumsim::SimulatorOptions so;
        so.forums = {{forumName, o.threads}};
        // The time covers only the constructor, which does the seeding; Start comes after it.
        auto seedStart = std::chrono::steady_clock::now();
        sim = std::make_unique<forumsim::Simulator>(so);
        double seedSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - seedStart).count();
        sim->Start();
        o.url = sim->BaseUrl();
        std::printf("seeded %d threads in %.2f s\n", o.threads, seedSeconds);
    }
    // The ids are fetched over HTTP in both modes, so an external server and the one in this
    // process are probed alike.
    std::vector<uint64_t> tids = ThreadIds(o.url);
    if (tids.empty()) {
        std::cerr << "no threads to read at " << o.url << "\n";
        return 1;
    }
    // The list requests use this fixed name even with --url, so the server there has to hold a
    // forum of that name.
    const std::string forum = PercentEncode(forumName);
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> answers{0}, bytes{0}, failures{0};
    std::vector<std::thread> workers;
    for (int c = 0; c < o.clients; ++c) {
        // The client number is captured by value because the loop goes on changing it. Everything
        // else is shared by reference and stays alive until the joins below.
        workers.emplace_back([&, c] {
            // A fixed seed per client, 1 for the first and 7920 for the second, makes each
            // client's sequence of paths repeatable for the same thread list.
            std::mt19937_64 rng(static_cast<uint64_t>(c) * 7919 + 1);
            std::unique_ptr<httplib::Client> kept;
            while (!stop.load()) {
                std::string path;
                // pn advances in steps of 50. With 10000 threads the factor is 0 to 200, so pn
                // runs from 0 to 10000. The added 1 keeps the divisor above zero for fewer than 50
                // threads.
                if (rng() % 2 == 0)
                    path = "/f?ie=utf-8&kw=" + forum + "&pn=" + std::to_string(50 * (rng() % (tids.size() / 50 + 1)));
                else
                    path = "/p/" + std::to_string(tids[rng() % tids.size()]) + "?pn=1";
                // Declared inside the loop, so its connection closes at the end of each round,
                // while kept lasts as long as the worker.
                std::unique_ptr<httplib::Client> fresh;
                httplib::Client* client;
                if (o.keepAlive) {
                    if (!kept) {
                        kept = std::make_unique<httplib::Client>(o.url);
                        kept->set_keep_alive(true);
                    }
                    client = kept.get();
                } else {
                    fresh = std::make_unique<httplib::Client>(o.url);
                    client = fresh.get();
                }
                auto res = client->Get(path);
                // The result is empty when no answer came; that and any status other than 200
                // count as failures.
                if (res && res->status == 200) {
                    answers.fetch_add(1);
                    bytes.fetch_add(res->body.size());
                } else {
                    failures.fetch_add(1);
                }
            }
        });
    }
    auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(o.seconds));
    // Clients look at the flag only between requests, so each one finishes the request it is on.
    stop = true;
    for (auto& w : workers)
        w.join();
    // Taken after the joins, so the time spent on those last requests is in the divisor along with
    // their answers.
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // MB here is a million bytes, counted from the bodies without headers.
    std::printf("%d clients, %s: %.0f answers/s, %.1f MB/s, %llu failures\n", o.clients,
                o.keepAlive ? "keep-alive" : "one connection per request", static_cast<double>(answers) / elapsed,
                static_cast<double>(bytes) / elapsed / 1e6, static_cast<unsigned long long>(failures.load()));
    return 0;
}
