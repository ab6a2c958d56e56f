#pragma once

#include "core/text/Color.h"
#include "graphics/drawing/IntegerGeometry.h"
#include "win/Types.h"

#include <string>
#include <string_view>

namespace Tovik::Graphics {

// What one drawing of an SVG document may take: its processor time (the drawing program's own,
// so that a busy machine that leaves the program waiting does not count against a sound
// document) and the caller's wait, which bounds the call whatever the program does.
struct SSVGDrawTime {
    long long workMs = 0;
    long long waitMs = 0;
};
// A skin's image: several times what sound documents of drawing programs take at twice their
// size, so that a skin of documents that draw for seconds still opens within a few.
inline constexpr SSVGDrawTime kSkinSVGDrawTime{1200, 4000};

enum class ESVGDrawEnd {
    Drawn,       // the natural size, and the pixels when asked for
    Refused,     // the renderer cannot read or draw it (or it has no size, or too many pixels)
    OutOfTime,   // it did not finish within its time: the program was killed
    Unavailable, // no drawing program could be started
};

struct SSVGDrawing {
    // The document's size in CSS pixels at 96 dpi.
    double width = 0;
    double height = 0;
    // A 32-bit premultiplied top-down DIB section owned by the caller; null when no pixels were
    // asked for.
    Platform::Win::HBITMAP bitmap = nullptr;
};

// Draws SVG documents with librsvg in the drawing program beside the library (tovik-svg-draw,
// or the program TOVIK_SVG_DRAWER names), so that what a document costs is found by drawing it
// under a real bound: past its time the program is killed, and the caller's thread never waits
// longer than the bound's wait. The programs are kept running between drawings (a start costs
// milliseconds, a skin has dozens of images), one for each thread that draws at the same time,
// and a killed one is replaced by a new one at the next drawing. They end with the library:
// no drawing goes on past its unload.
//
// With a size, the document is drawn stretched to it; else with a scale above 0 at its natural
// size times the scale (each side rounded half away from zero); else only its natural size is
// read. Any thread but the audio thread; blocks up to the bound's wait.
ESVGDrawEnd DrawSVGDocument(std::string_view document, const Core::CColor& currentColor,
                            double scale, const Core::C2DSize& size, const SSVGDrawTime& time,
                            SSVGDrawing& drawing);

// The program's path: the one TOVIK_SVG_DRAWER names, else tovik-svg-draw beside the library;
// "" when the library knows no folder of its own.
std::string GetSVGDrawProgram();

// Ends the kept programs that are not drawing (the next drawing starts a new one).
void EndSVGDrawPrograms();

} // namespace Tovik::Graphics
