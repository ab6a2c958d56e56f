#pragma once

#include "gl/OsMesaContextProvider.h"

#include <mutex>
#include <string>
#include <vector>

// A scripted provider for tests of code that runs OpenGL: contexts are real ones of an inner
// OSMesa provider (code under test calls GL directly, so one must be current), while the formats
// offered, their sample counts and failures of ChooseFormat, CreateContext and MakeCurrent are
// scripted. Every call is recorded. A format scripted with samples renders without them.
//
// Threads: any thread may script, read the record and call it (a mutex guards them). It must
// outlive the contexts it made.
namespace Tovik::Platform::Gl {

class CFakeGlContextProvider final : public IGlContextProvider {
public:
    enum class ECall { ChooseFormat, CreateContext, MakeCurrent };

    // Offers the OSMesa provider's one format until told otherwise.
    CFakeGlContextProvider();

    void SetFormats(std::vector<SGlPixelFormat> formats);
    // The next count calls of that kind fail (ChooseFormat answers 0).
    void FailNext(ECall call, int count = 1);
    // The calls so far, one line each: "GetFormatCount -> 2", "ChooseFormat closest -> 1",
    // "ChooseFormat at least 2 samples -> 2", "CreateContext 2", "MakeCurrent 64x32",
    // "ReleaseCurrent", "Present 64x32", "DeleteContext"; a scripted failure ends in " failed".
    std::vector<std::string> Calls() const;
    void ClearCalls();

    int GetFormatCount() override;
    int ChooseFormat(const SGlPixelFormat& wanted, EGlFormatMatch match) override;
    std::unique_ptr<IGlContext> CreateContext(int format) override;
    bool MakeCurrent(IGlContext& context, CGlDrawable& drawable) override;
    void ReleaseCurrent() override;
    bool Present(CGlDrawable& drawable) override;
    void DeleteContext(std::unique_ptr<IGlContext> context) override;

private:
    // With the mutex held: whether a scripted failure of that kind is due, counting it.
    bool TakeFailureLocked(ECall call);
    void RecordLocked(std::string call);

    mutable std::mutex m_mutex;
    COsMesaContextProvider m_inner;
    std::vector<SGlPixelFormat> m_formats;
    int m_failures[3] = {};
    std::vector<std::string> m_calls;
};

} // namespace Tovik::Platform::Gl
