/*
 * Writes startup stage marks with monotonic nanosecond timestamps to stderr, but only when
 * KOLVISTA_STARTUP_TRACE is set. Each stage name is printed once.
 */
#include "startup_trace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>
#include <string>

namespace kv::app {

// For example, 2 s and 5 ns gives 2000000005.
long long MonotonicNanos() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

void StartupMark(const char* stage) {
    // The variable is read once, on the first call; later changes are ignored.
    static const bool on = std::getenv("KOLVISTA_STARTUP_TRACE") != nullptr;
    if (!on) {
        return;
    }
    // The time is taken before the lock, so waiting for another thread is not counted.
    const long long now = MonotonicNanos();
    static std::mutex lock;
    static std::set<std::string> written;
    std::lock_guard guard(lock);
    // A repeated stage name prints nothing.
    if (!written.insert(stage).second) {
        return;
    }
    std::fprintf(stderr, "startup %s %lld\n", stage, now);
    std::fflush(stderr);
}

} // namespace kv::app
