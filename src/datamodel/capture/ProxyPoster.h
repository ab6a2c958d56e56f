#pragma once

#include "core/Command.h"
#include "core/CriticalSection.h"
#include "core/ScopedLock.h"
#include "core/threads/ThreadInvoker.h"

#include <memory>

namespace Tovik::DataModel {

// Posts calls of a proxy's member functions to the proxy's client thread, so that a call still
// queued when the proxy goes does nothing instead of reaching a destroyed object. Each post hands
// the invoker a small command of its own (deleted after it ran), which shares a life flag with
// the poster.
//
// Threads: Post from any thread (it allocates: not for the audio thread). The proxy calls Revoke
// first in its destructor; from then on no posted call runs, and a call running on another thread
// has returned when Revoke returns. A posted call runs under the poster's lock, so it must not
// wait for a thread that is revoking the same poster.
class CProxyPoster {
public:
    explicit CProxyPoster(System::IThreadInvoker* invoker)
        : m_invoker(invoker)
        , m_state(std::make_shared<CState>()) {}
    ~CProxyPoster() { Revoke(); }

    CProxyPoster(const CProxyPoster&) = delete;
    CProxyPoster& operator=(const CProxyPoster&) = delete;

    // Queues target->method() on the invoker's thread; false when there is no invoker or it
    // refused the call.
    template <class C>
    bool Post(C* target, void (C::*method)()) {
        if (!m_invoker)
            return false;
        auto* call = new TPostedCall<C>(m_state, target, method);
        if (m_invoker->InvokeAsync(call, true))
            return true;
        delete call;
        return false;
    }

    void Revoke() {
        System::CScopedLock lock(m_state->lock);
        m_state->alive = false;
    }

private:
    struct CState {
        System::CCriticalSection lock;
        bool alive = true;
    };

    template <class C>
    class TPostedCall : public Core::ICommand {
    public:
        TPostedCall(std::shared_ptr<CState> state, C* target, void (C::*method)())
            : m_state(std::move(state))
            , m_target(target)
            , m_method(method) {}

        void Execute() override {
            System::CScopedLock lock(m_state->lock);
            if (m_state->alive)
                (m_target->*m_method)();
        }

    private:
        std::shared_ptr<CState> m_state;
        C* m_target;
        void (C::*m_method)();
    };

    System::IThreadInvoker* m_invoker;
    std::shared_ptr<CState> m_state;
};

} // namespace Tovik::DataModel
