// Draws SVG documents with librsvg for the library, in a process of its own, so that a document
// whose drawing takes seconds (or crashes the renderer) holds or ends only this program: the
// library's client (graphics/drawing/SVGDrawer.h) keeps it running for a session, hands it one
// request after another on standard input, reads the pixels from standard output, and kills it
// when a drawing passes its time.
//
// A request is one line and the document's bytes:
//   SCALE WIDTH HEIGHT RRGGBB BYTES\n DOCUMENT
// WIDTH and HEIGHT above 0 ask for the document stretched to that many pixels; else a SCALE above
// 0 for its natural size (CSS pixels at 96 dpi) times the scale, each side rounded half away from
// zero; else only its natural size. RRGGBB is the colour currentColor stands for.
// The answer is one line, and the pixels when some were asked for:
//   ok NATURAL_WIDTH NATURAL_HEIGHT WIDTH HEIGHT\n  WIDTH * HEIGHT 32-bit premultiplied pixels,
//                                                  top row first, in the machine's byte order
//   no REASON\n
// The program ends when its input ends, or with code 1 on a request it cannot read.

#include "graphics/drawing/BufferLimits.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

constexpr double kDotsPerInch = 96;

bool ReadExactly(int fd, char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t got = read(fd, data, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        data += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

bool WriteAll(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t put = write(STDOUT_FILENO, data, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

// The request's line, without its end; false at the end of the input or past a sane length.
bool ReadLine(std::string& line) {
    line.clear();
    char c = 0;
    while (ReadExactly(STDIN_FILENO, &c, 1)) {
        if (c == '\n')
            return true;
        if (line.size() > 256)
            return false;
        line.push_back(c);
    }
    return false;
}

bool Refuse(const char* reason) {
    std::string answer = "no ";
    answer += reason;
    answer += '\n';
    return WriteAll(answer.data(), answer.size());
}

// The natural size: the document's width and height in pixels, else its viewBox, else nothing.
void ReadNaturalSize(RsvgHandle* handle, double& width, double& height) {
    if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height))
        return;
    gboolean hasViewBox = FALSE;
    RsvgRectangle viewBox{};
    rsvg_handle_get_intrinsic_dimensions(handle, nullptr, nullptr, nullptr, nullptr, &hasViewBox,
                                         &viewBox);
    width = hasViewBox ? viewBox.width : 0;
    height = hasViewBox ? viewBox.height : 0;
}

int RoundSide(double side) {
    return side > 0 && side < 1e9 ? static_cast<int>(std::floor(side + 0.5)) : 0;
}

// The last document parsed, kept for the next request: a skin asks for one document at its size
// and, later, at another.
struct SParsed {
    std::string document;
    std::string colour;
    RsvgHandle* handle = nullptr;
    double width = 0;
    double height = 0;
};

RsvgHandle* Parse(SParsed& parsed, std::string document, const std::string& colour) {
    if (parsed.handle != nullptr && parsed.document == document && parsed.colour == colour)
        return parsed.handle;
    if (parsed.handle != nullptr)
        g_object_unref(parsed.handle);
    parsed = SParsed{};
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(document.data()),
                                                   document.size(), nullptr);
    if (handle == nullptr)
        return nullptr;
    rsvg_handle_set_dpi(handle, kDotsPerInch);
    const std::string css = "svg { color: #" + colour + " }";
    rsvg_handle_set_stylesheet(handle, reinterpret_cast<const guint8*>(css.data()), css.size(),
                               nullptr);
    parsed.document = std::move(document);
    parsed.colour = colour;
    parsed.handle = handle;
    ReadNaturalSize(handle, parsed.width, parsed.height);
    return handle;
}

bool Answer(SParsed& parsed, double scale, int width, int height, const std::string& colour,
            std::string document) {
    RsvgHandle* handle = Parse(parsed, std::move(document), colour);
    if (handle == nullptr)
        return Refuse("unreadable");
    const bool sized = parsed.width > 0 && parsed.height > 0;
    if ((width > 0 && height > 0) || scale > 0) {
        if (!sized)
            return Refuse("no size");
    } else {
        width = 0;
        height = 0;
    }
    if (width <= 0 || height <= 0) {
        width = scale > 0 ? RoundSide(parsed.width * scale) : 0;
        height = scale > 0 ? RoundSide(parsed.height * scale) : 0;
        if (scale > 0 && (width < 1 || height < 1))
            return Refuse("empty");
    }
    if (static_cast<double>(width) * height > Tovik::Graphics::kMaxBufferPixels)
        return Refuse("too large");
    char line[128];
    const int length = std::snprintf(line, sizeof line, "ok %.17g %.17g %d %d\n", parsed.width,
                                     parsed.height, width, height);
    if (width == 0 || height == 0)
        return WriteAll(line, static_cast<std::size_t>(length));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return Refuse("no memory");
    }
    cairo_t* cairo = cairo_create(surface);
    cairo_scale(cairo, width / parsed.width, height / parsed.height);
    const RsvgRectangle viewport{0, 0, parsed.width, parsed.height};
    const bool drawn = rsvg_handle_render_document(handle, cairo, &viewport, nullptr) != FALSE;
    cairo_destroy(cairo);
    cairo_surface_flush(surface);
    bool written = false;
    if (!drawn) {
        written = Refuse("not drawn");
    } else if (WriteAll(line, static_cast<std::size_t>(length))) {
        const unsigned char* pixels = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        written = true;
        for (int row = 0; row < height && written; ++row)
            written = WriteAll(reinterpret_cast<const char*>(pixels) +
                                   static_cast<std::ptrdiff_t>(row) * stride,
                               static_cast<std::size_t>(width) * 4);
    }
    cairo_surface_destroy(surface);
    return written;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        std::fputs("Usage: tovik-svg-draw (requests on standard input; see its source)\n",
                   argc == 2 && std::strcmp(argv[1], "--help") == 0 ? stdout : stderr);
        return argc == 2 && std::strcmp(argv[1], "--help") == 0 ? 0 : 1;
    }
    // One thread draws: the bound counts the program's processor time, which the renderer's
    // filter threads would spend several times over for one drawing.
    setenv("RAYON_NUM_THREADS", "1", 1);
    SParsed parsed;
    std::string line;
    while (ReadLine(line)) {
        double scale = 0;
        int width = 0;
        int height = 0;
        char colour[8] = {};
        unsigned long bytes = 0;
        if (std::sscanf(line.c_str(), "%lf %d %d %6[0-9a-fA-F] %lu", &scale, &width, &height,
                        colour, &bytes) != 5 ||
            std::strlen(colour) != 6 || bytes > Tovik::Graphics::kMaxImageFileBytes * 2)
            return 1;
        std::string document(bytes, '\0');
        if (!ReadExactly(STDIN_FILENO, document.data(), bytes))
            return 1;
        if (!Answer(parsed, scale, width, height, colour, std::move(document)))
            return 1;
    }
    // What the libraries keep until exit is theirs to free: nothing is left to do here.
    std::fflush(stdout);
    _exit(0);
}
