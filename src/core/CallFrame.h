#pragma once

namespace Tovik::Core {

// The calls into objects of one class that are under way on this thread, innermost first. A call
// that runs foreign code (a timer's command, a window message's handlers) may destroy the object
// it was called on; the object's destructor marks its frames gone, and the call that returns into
// a gone frame touches nothing of its object any more. The frames live on the stack, so they end
// in the reverse order of their start.
template <class T>
class TCallFrame {
public:
    explicit TCallFrame(const T& object)
        : m_object(&object)
        , m_outer(t_innermost) {
        t_innermost = this;
    }
    ~TCallFrame() { t_innermost = m_outer; }
    TCallFrame(const TCallFrame&) = delete;
    TCallFrame& operator=(const TCallFrame&) = delete;

    // Whether the object was destroyed since the frame began.
    bool IsGone() const { return m_gone; }

    // From the object's destructor: every frame of the object on this thread is gone.
    static void MarkGone(const T& object) {
        for (TCallFrame* frame = t_innermost; frame != nullptr; frame = frame->m_outer) {
            if (frame->m_object == &object)
                frame->m_gone = true;
        }
    }

private:
    static inline thread_local TCallFrame* t_innermost = nullptr;
    const T* m_object;
    TCallFrame* m_outer;
    bool m_gone = false;
};

} // namespace Tovik::Core
