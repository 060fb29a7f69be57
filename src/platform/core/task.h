// Work on a thread of its own that the window thread waits for: an SDL thread, so that SDL's
// per-thread state (its error text) is released when the work ends. The browser build has no threads:
// there the work runs in the constructor.
#pragma once

#include <functional>

namespace plat {

class Task {
public:
    // Starts `work` at once; when no thread can be had, runs it here before returning.
    explicit Task(std::function<void()> work);
    // Waits for the work.
    ~Task();
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    // Returns when the work has ended (at once the second time).
    void wait();
    // Whether the work of any task is still going (it competes with the window thread for the CPU).
    static bool anyrunning();

private:
    std::function<void()> work_;
    void* thread_ = nullptr;
};

} // namespace plat
