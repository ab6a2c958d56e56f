#pragma once

// How the window system asks the user agent: the agent in force, what runs while a request is
// open, and the owner disabled for a dialog request.

#include "win/UserAgent.h"

namespace Tovik::Platform::Win::Impl {

IUserAgent& CurrentUserAgent() noexcept;

// A menu item's text as shown: "&" prefixes resolved, the part after a tab left out.
std::string MenuLabelOf(const std::string& text);

// What happens while a request is open, before the agent answers: the calling thread serves the
// sends of other threads and runs the test driver's steps for this request
// (CTestDriver::OnRequest), then its idle steps in turn. False when owner (non-null) is no longer a
// window, so the request ends unanswered.
bool RunWhileRequestOpen(HWND owner);

// Disables the top-level ancestor of a dialog's owner for its lifetime, and enables it again
// afterwards only when it was enabled before and still exists; when it was the active window
// before, it is activated again.
class CModalOwner {
public:
    explicit CModalOwner(HWND owner);
    ~CModalOwner();
    CModalOwner(const CModalOwner&) = delete;
    CModalOwner& operator=(const CModalOwner&) = delete;

private:
    HWND m_top = nullptr;
    bool m_enableAfter = false;
    bool m_activateAfter = false;
};

} // namespace Tovik::Platform::Win::Impl
