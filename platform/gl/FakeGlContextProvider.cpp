// The scripted provider over a real OSMesa one.
#include "gl/FakeGlContextProvider.h"

namespace Tovik::Platform::Gl {

namespace {

// Uses the size set on the drawable, not that of its image, so the text is right even before an
// image has been allocated.
std::string SizeText(const CGlDrawable& drawable) {
    return std::to_string(drawable.Width()) + "x" + std::to_string(drawable.Height());
}

} // namespace

CFakeGlContextProvider::CFakeGlContextProvider()
    : m_formats{COsMesaContextProvider::Format()} {}

// Replaces the whole list. Format numbers are positions in it, counted from 1, so a number chosen
// earlier is judged against the new list when CreateContext receives it.
void CFakeGlContextProvider::SetFormats(std::vector<SGlPixelFormat> formats) {
    std::lock_guard lock(m_mutex);
    m_formats = std::move(formats);
}

// Overwrites the count still pending for that kind instead of adding to it, so a count of 0
// cancels scripted failures.
void CFakeGlContextProvider::FailNext(ECall call, int count) {
    std::lock_guard lock(m_mutex);
    m_failures[static_cast<int>(call)] = count;
}

std::vector<std::string> CFakeGlContextProvider::Calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
}

void CFakeGlContextProvider::ClearCalls() {
    std::lock_guard lock(m_mutex);
    m_calls.clear();
}

// The enum value is the index into m_failures, so a new ECall needs a further slot in that array.
// Each due failure is used up by one call: after FailNext(call, 2), two calls fail and the third
// goes through.
bool CFakeGlContextProvider::TakeFailureLocked(ECall call) {
    int& due = m_failures[static_cast<int>(call)];
    if (due <= 0)
        return false;
    --due;
    return true;
}

// Takes no lock itself, because the callers already hold m_mutex and std::mutex cannot be locked
// twice by one thread.
void CFakeGlContextProvider::RecordLocked(std::string call) {
    m_calls.push_back(std::move(call));
}

int CFakeGlContextProvider::GetFormatCount() {
    std::lock_guard lock(m_mutex);
    const int count = static_cast<int>(m_formats.size());
    RecordLocked("GetFormatCount -> " + std::to_string(count));
    return count;
}

int CFakeGlContextProvider::ChooseFormat(const SGlPixelFormat& wanted, EGlFormatMatch match) {
    std::lock_guard lock(m_mutex);
    // Only the sample count of the request goes into the record; the wanted colour, alpha, depth
    // and stencil bits do not appear there.
    std::string call = match == EGlFormatMatch::Closest
                           ? std::string("ChooseFormat closest")
                           : "ChooseFormat at least " + std::to_string(wanted.samples) + " samples";
    if (TakeFailureLocked(ECall::ChooseFormat)) {
        RecordLocked(call + " failed");
        return 0;
    }
    // Matches against the scripted list, not the inner provider's format, so tests can get answers
    // for sample counts that are not really rendered.
    const int format = MatchPixelFormat(m_formats, wanted, match);
    RecordLocked(call + " -> " + std::to_string(format));
    return format;
}

std::unique_ptr<IGlContext> CFakeGlContextProvider::CreateContext(int format) {
    std::lock_guard lock(m_mutex);
    std::string call = "CreateContext " + std::to_string(format);
    // The scripted failure is tested first, so it is used up even when the format number is also
    // out of range. Both cases leave the same " failed" line.
    if (TakeFailureLocked(ECall::CreateContext) || format < 1 ||
        format > static_cast<int>(m_formats.size())) {
        RecordLocked(call + " failed");
        return nullptr;
    }
    RecordLocked(std::move(call));
    return m_inner.CreateContext(1); // every scripted format renders with the one real format
}

bool CFakeGlContextProvider::MakeCurrent(IGlContext& context, CGlDrawable& drawable) {
    std::lock_guard lock(m_mutex);
    std::string call = "MakeCurrent " + SizeText(drawable);
    // A scripted failure short-circuits the inner call, so whatever was current on this thread
    // stays current. A real failure of the inner provider is recorded in the same way.
    if (TakeFailureLocked(ECall::MakeCurrent) || !m_inner.MakeCurrent(context, drawable)) {
        RecordLocked(call + " failed");
        return false;
    }
    RecordLocked(std::move(call));
    return true;
}

void CFakeGlContextProvider::ReleaseCurrent() {
    std::lock_guard lock(m_mutex);
    RecordLocked("ReleaseCurrent");
    m_inner.ReleaseCurrent();
}

bool CFakeGlContextProvider::Present(CGlDrawable& drawable) {
    std::lock_guard lock(m_mutex);
    // Recorded before the inner call, so the line says that presenting was asked for; the outcome
    // is only in the return value.
    RecordLocked("Present " + SizeText(drawable));
    return m_inner.Present(drawable);
}

void CFakeGlContextProvider::DeleteContext(std::unique_ptr<IGlContext> context) {
    std::lock_guard lock(m_mutex);
    RecordLocked("DeleteContext");
    // The context was made by m_inner, so it goes back there to be deleted, with ownership moved
    // along.
    m_inner.DeleteContext(std::move(context));
}

} // namespace Tovik::Platform::Gl
