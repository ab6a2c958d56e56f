#include "core/RunScope.h"

#include <utility>
#include <vector>

namespace Tovik::Core {

namespace {

thread_local int t_runScopes = 0;
thread_local std::vector<std::function<void()>> t_afterOutermost;

} // namespace

CRunScope::CRunScope() noexcept {
    ++t_runScopes;
}

CRunScope::~CRunScope() {
    if (t_runScopes > 1) {
        --t_runScopes;
        return;
    }
    // Still counted while the jobs run: a job that opens scopes of its own (a window it destroys
    // gets messages) or tears more down hands that over here, to run after it, never inside it.
    while (!t_afterOutermost.empty()) {
        std::vector<std::function<void()>> jobs;
        jobs.swap(t_afterOutermost);
        for (std::function<void()>& job : jobs)
            job();
    }
    t_runScopes = 0;
}

int CRunScope::OnThisThread() noexcept {
    return t_runScopes;
}

void CRunScope::RunAfterOutermost(std::function<void()> job) {
    if (!job)
        return;
    if (t_runScopes > 0) {
        t_afterOutermost.push_back(std::move(job));
        return;
    }
    job();
}

} // namespace Tovik::Core
