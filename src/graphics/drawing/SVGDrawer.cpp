/*
 * Has SVG documents drawn by a separate program and reads back its answer: a text line with the
 * sizes, then the raw pixels. DrawSVGDocument takes an idle program or starts one, sends the
 * request, waits within the caller's time bounds and copies the pixels into a new bitmap. A
 * program returns to the mutex-guarded list only after an answer of exactly the expected length;
 * otherwise its unique_ptr ends it.
 */
#include "graphics/drawing/SVGDrawer.h"

#include "core/files/Module.h"
#include "graphics/drawing/Bitmap.h"
#include "graphics/drawing/BufferLimits.h"
#include "system/Process.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace Tovik::Graphics {

namespace {

constexpr char kSVGDrawProgramName[] = "tovik-svg-draw";
constexpr char kSVGDrawProgramVariable[] = "TOVIK_SVG_DRAWER";
// Programs kept waiting for the next drawing: one per thread that draws at the same time is
// started as needed, and this many stay.
constexpr std::size_t kMostIdlePrograms = 2;
constexpr std::size_t kMostAnswerBytes = static_cast<std::size_t>(kMaxBufferPixels) * 4 + 256;

// The kept programs not drawing now. Ends them with the library.
struct SIdlePrograms {
    std::mutex lock;
    std::vector<std::unique_ptr<Platform::CKeptProgram>> programs;
};

SIdlePrograms& IdlePrograms() {
    static SIdlePrograms idle;
    return idle;
}

// Gives an idle kept program, else a newly started one, else null. The start runs outside the
// lock, so it does not hold up threads that take or return programs.
std::unique_ptr<Platform::CKeptProgram> TakeProgram() {
    SIdlePrograms& idle = IdlePrograms();
    {
        const std::lock_guard<std::mutex> lock(idle.lock);
        while (!idle.programs.empty()) {
            std::unique_ptr<Platform::CKeptProgram> program = std::move(idle.programs.back());
            idle.programs.pop_back();
            // A program that is no longer idle is destroyed at the end of this pass, and the
            // search goes on.
            if (program->IsIdle())
                return program;
        }
    }
    const std::string path = GetSVGDrawProgram();
    auto program = std::make_unique<Platform::CKeptProgram>();
    int error = ENOENT;
    if (!path.empty() && program->Start({path}, error))
        return program;
    // Said once, however many documents are refused.
    static std::once_flag said;
    std::call_once(said, [&] {
        std::fprintf(stderr, "tovik: SVG images are unavailable: %s cannot be started: %s\n",
                     path.empty() ? kSVGDrawProgramName : path.c_str(), std::strerror(error));
    });
    return nullptr;
}

void GiveBack(std::unique_ptr<Platform::CKeptProgram> program) {
    SIdlePrograms& idle = IdlePrograms();
    const std::lock_guard<std::mutex> lock(idle.lock);
    if (idle.programs.size() < kMostIdlePrograms)
        idle.programs.push_back(std::move(program));
}

// The answer's first line, read: "ok" with its sizes, or "no".
struct SAnswerHead {
    bool complete = false;
    bool drawn = false;
    // Length of the first line with its newline, so also the offset of the first pixel byte.
    std::size_t headBytes = 0;
    double width = 0;
    double height = 0;
    int pixelsWide = 0;
    int pixelsHigh = 0;
};

SAnswerHead ReadAnswerHead(const std::string& output) {
    SAnswerHead head;
    const std::size_t end = output.find('\n');
    if (end == std::string::npos)
        return head;
    head.complete = true;
    head.headBytes = end + 1;
    const std::string line = output.substr(0, end);
    // The product is taken in double because two large ints could overflow. A head that fails one
    // of these tests counts as not drawn.
    head.drawn = std::sscanf(line.c_str(), "ok %lf %lf %d %d", &head.width, &head.height,
                             &head.pixelsWide, &head.pixelsHigh) == 4 &&
                 head.pixelsWide >= 0 && head.pixelsHigh >= 0 &&
                 static_cast<double>(head.pixelsWide) * head.pixelsHigh <= kMaxBufferPixels;
    return head;
}

std::size_t PixelBytes(const SAnswerHead& head) {
    return static_cast<std::size_t>(head.pixelsWide) * static_cast<std::size_t>(head.pixelsHigh) *
           4;
}

std::string Request(std::string_view document, const Core::CColor& colour, double scale,
                    const Core::C2DSize& size) {
    char line[128];
    // The scale as the C locale writes it, whatever the process's locale.
    char number[32];
    // to_chars writes no terminator, so one byte is held back for it. NaN and negative scales go
    // out as 0.
    const auto written = std::to_chars(number, number + sizeof number - 1, scale > 0 ? scale : 0.0);
    *written.ptr = 0;
    // Scale 1.5, no size, pure red and 300 bytes give "1.5 0 0 ff0000 300" and a newline; the byte
    // count tells where the document after it ends.
    const int length = std::snprintf(
        line, sizeof line, "%s %d %d %02x%02x%02x %zu\n", number, size.width > 0 ? size.width : 0,
        size.height > 0 ? size.height : 0, colour.r, colour.g, colour.b, document.size());
    std::string request(line, static_cast<std::size_t>(length));
    request.append(document);
    return request;
}

} // namespace

std::string GetSVGDrawProgram() {
    const char* named = std::getenv(kSVGDrawProgramVariable);
    if (named != nullptr && *named != '\0')
        return named;
    const System::CModule module;
    // A library that knows no folder of its own has no program beside it.
    if (std::strchr(module.GetPath(), '/') == nullptr)
        return {};
    return module.GetPathBeside(kSVGDrawProgramName);
}

void EndSVGDrawPrograms() {
    std::vector<std::unique_ptr<Platform::CKeptProgram>> ended;
    {
        // Swapped out under the lock but destroyed after its release, so no thread waits for the
        // lock while programs end.
        SIdlePrograms& idle = IdlePrograms();
        const std::lock_guard<std::mutex> lock(idle.lock);
        ended.swap(idle.programs);
    }
}

ESVGDrawEnd DrawSVGDocument(std::string_view document, const Core::CColor& currentColor,
                            double scale, const Core::C2DSize& size, const SSVGDrawTime& time,
                            SSVGDrawing& drawing) {
    drawing = {};
    if (document.size() > kMaxImageFileBytes)
        return ESVGDrawEnd::Refused;
    std::unique_ptr<Platform::CKeptProgram> program = TakeProgram();
    if (program == nullptr)
        return ESVGDrawEnd::Unavailable;
    // Tells whether the output is a whole answer: "ok 2.5 1 3 1" with its newline is 13 bytes and
    // promises 3 * 1 * 4 = 12 more, so 25 are needed. A "no" is whole at its newline.
    const auto answered = [](const std::string& output) {
        const SAnswerHead head = ReadAnswerHead(output);
        return head.complete && (!head.drawn || output.size() >= head.headBytes + PixelBytes(head));
    };
    Platform::SProgramResult result;
    // On failure the program is destroyed on return, not given back, since part of its answer may
    // still be outstanding.
    if (!program->Ask(Request(document, currentColor, scale, size), false, answered,
                      kMostAnswerBytes, {time.waitMs, time.workMs}, result))
        return result.end == Platform::EProgramEnd::TimedOut ? ESVGDrawEnd::OutOfTime
                                                             : ESVGDrawEnd::Refused;
    const SAnswerHead head = ReadAnswerHead(result.output);
    const bool exact = head.drawn && result.output.size() == head.headBytes + PixelBytes(head);
    // An answer that says more than it was asked leaves the program out of step: not kept.
    if (result.output.size() != head.headBytes + (head.drawn ? PixelBytes(head) : 0))
        return ESVGDrawEnd::Refused;
    // Returned before the pixels are copied, so another thread can use it meanwhile. A plain "no"
    // gets here too: it refuses the document, and the program stays in step.
    GiveBack(std::move(program));
    if (!exact)
        return ESVGDrawEnd::Refused;
    drawing.width = head.width;
    drawing.height = head.height;
    if (PixelBytes(head) == 0)
        return ESVGDrawEnd::Drawn;
    const Platform::Win::HBITMAP bitmap = CreateTopDownDIB({head.pixelsWide, head.pixelsHigh}, 32);
    auto* pixels = static_cast<unsigned char*>(GetBitmapBits(bitmap));
    if (pixels == nullptr) {
        CBitmapAdapter release(bitmap);
        return ESVGDrawEnd::Refused;
    }
    // One copy does for the whole image, because rows of 32-bit pixels have no padding in a DIB.
    std::memcpy(pixels, result.output.data() + head.headBytes, PixelBytes(head));
    drawing.bitmap = bitmap;
    return ESVGDrawEnd::Drawn;
}

} // namespace Tovik::Graphics
