// Work on an SDL thread of its own, waited for by its owner; in the browser, work done in place.
#include "platform/core/task.h"

#include <SDL.h>

#include <atomic>

namespace plat {

namespace {

std::atomic<int> running{0};

#ifndef __EMSCRIPTEN__
int runwork(void* data) {
    (*static_cast<std::function<void()>*>(data))();
    --running;
    return 0;
}
#endif

} // namespace

Task::Task(std::function<void()> work) : work_(std::move(work)) {
#ifdef __EMSCRIPTEN__
    // The browser build has no threads (nor needs the headers that a page with them must send): the
    // work runs here, before the constructor returns, and wait() has nothing to wait for.
    work_();
#else
    // A thread that SDL did not start would keep SDL's per-thread error buffer for good.
    ++running;
    thread_ = SDL_CreateThread(runwork, "dorvel-task", &work_);
    if (thread_ == nullptr) {
        --running;
        work_();
    }
#endif
}

Task::~Task() { wait(); }

bool Task::anyrunning() { return running.load() > 0; }

void Task::wait() {
    if (thread_ == nullptr)
        return;
    SDL_WaitThread(static_cast<SDL_Thread*>(thread_), nullptr);
    thread_ = nullptr;
}

} // namespace plat
