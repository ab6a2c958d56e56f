// Draws the images of the wah editor's default skin with the framework's own drawing layer and
// writes them as PNG files into the folder given on the command line: the knob and switch film
// strips with their hover variants, the pedal meter strip, the nine pieces of the section
// panels and the header's icon buttons in their four states. Every image is drawn at twice its size
// in the skin at zoom 1; the skin reads them with "image_scaling" 0.5, so that zoom 1 and zoom 1.5
// both scale down.
//
// Usage: tovik-skin-images <output folder>. Exit status 0 when every file was written.

#include "graphics/drawing/Bitmap.h"
#include "graphics/drawing/DrawSurface.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

using Tovik::Graphics::IDrawSurface;

constexpr double kPi = 3.14159265358979323846;
// Pixels per skin unit at zoom 1.
constexpr double kDensity = 2.0;

struct SColor {
    double r;
    double g;
    double b;
};

constexpr SColor Hex(unsigned rgb) {
    return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0};
}

// The skin's palette.
constexpr SColor kPanel = Hex(0x2A2D35);
constexpr SColor kPanelBorder = Hex(0x444955);
constexpr SColor kGridLine = Hex(0x3A3E48);
constexpr SColor kLabel = Hex(0xB4B9C4);
constexpr SColor kTitle = Hex(0xE8E8E8);
constexpr SColor kAccent = Hex(0x8FD3FF);
constexpr SColor kKnobBody = Hex(0x343842);
constexpr SColor kKnobBodyHover = Hex(0x404552);
constexpr SColor kSwitchOn = Hex(0x3F7FA8);

void SetColor(IDrawSurface& surface, const SColor& color, double alpha = 1.0) {
    surface.GetSource().SetRGBA(color.r, color.g, color.b, alpha);
}

// A new path of a rounded rectangle: filling and stroking keep the path they draw, so a shape
// added to it would paint the previous one again.
void RoundedRectangle(IDrawSurface& surface, double x, double y, double w, double h, double r) {
    auto& path = surface.GetPath();
    path.Clear();
    path.Arc(x + w - r, y + r, r, -90, 0);
    path.Arc(x + w - r, y + h - r, r, 0, 90);
    path.Arc(x + r, y + h - r, r, 90, 180);
    path.Arc(x + r, y + r, r, 180, 270);
    path.Close();
}

// A rounded box inset from the image's edges, filled and framed by a line of one unit.
void FramedBox(IDrawSurface& surface, double width, double height, double inset, double radius,
               const SColor& fill, const SColor& frame) {
    RoundedRectangle(surface, inset, inset, width - 2 * inset, height - 2 * inset, radius);
    SetColor(surface, fill);
    surface.FillPath();
    RoundedRectangle(surface, inset, inset, width - 2 * inset, height - 2 * inset, radius);
    surface.GetSettings().SetLineWidth(kDensity);
    SetColor(surface, frame);
    surface.StrokePath();
}

// A strip of frames stacked vertically, each drawn by the painter in its own coordinates.
bool WriteStrip(const std::filesystem::path& file, int frameWidth, int frameHeight, int frames,
                const std::function<void(IDrawSurface&, int)>& paint) {
    Tovik::Graphics::CBitmap bitmap(
        Tovik::Graphics::CreateTopDownDIB({frameWidth, frameHeight * frames}, 32));
    bitmap.Clear();
    std::unique_ptr<IDrawSurface> surface(bitmap.CreateDrawSurface());
    if (!surface)
        return false;
    for (int i = 0; i < frames; ++i) {
        // Each frame starts with a new path: the last one's shapes stay where they were drawn.
        surface->GetPath().Clear();
        surface->SaveState();
        surface->GetTransform().Translate(0, static_cast<double>(i) * frameHeight);
        paint(*surface, i);
        surface->RestoreState();
    }
    surface->Flush();
    surface.reset();
    const bool written = Tovik::Graphics::SaveBitmapToPNG(bitmap, file.string().c_str());
    if (!written)
        std::fprintf(stderr, "tovik-skin-images: cannot write %s\n", file.string().c_str());
    return written;
}

// A knob of the given size (skin units): a track arc of 270 degrees, the value arc in the accent
// colour, a body and a pointer. The hover variant lightens the body and rings it.
void PaintKnob(IDrawSurface& surface, double size, double position, bool hover) {
    const double side = size * kDensity;
    const double c = side / 2;
    const double ring = side * 0.42;
    const double track = side * 0.07;
    // Degrees clockwise from the x axis, as the drawing layer takes them.
    const double start = 135.0;
    const double end = start + 270.0 * position;
    const double pointer = end * kPi / 180.0;
    auto& path = surface.GetPath();
    auto& settings = surface.GetSettings();
    settings.SetLineCap(1); // round

    settings.SetLineWidth(track);
    SetColor(surface, kGridLine);
    path.Clear();
    path.Arc(c, c, ring, start, start + 270.0);
    surface.StrokePath();
    if (position > 0.0) {
        SetColor(surface, kAccent);
        path.Clear();
        path.Arc(c, c, ring, start, end);
        surface.StrokePath();
    }

    const double body = side * 0.31;
    path.Clear();
    path.Arc(c, c, body, 0, 360);
    SetColor(surface, hover ? kKnobBodyHover : kKnobBody);
    surface.FillPath();
    path.Clear();
    path.Arc(c, c, body, 0, 360);
    settings.SetLineWidth(kDensity);
    SetColor(surface, hover ? kAccent : kPanelBorder, hover ? 0.8 : 1.0);
    surface.StrokePath();

    settings.SetLineWidth(side * 0.05);
    SetColor(surface, kTitle);
    path.Clear();
    path.MoveTo(c + std::cos(pointer) * body * 0.35, c + std::sin(pointer) * body * 0.35);
    path.LineTo(c + std::cos(pointer) * body * 0.9, c + std::sin(pointer) * body * 0.9);
    surface.StrokePath();
}

// A switch of 40 x 20 units: frame 0 off (thumb left), frame 1 on (thumb right, lit track).
void PaintSwitch(IDrawSurface& surface, int frame, bool hover) {
    const double w = 40 * kDensity;
    const double h = 20 * kDensity;
    const double inset = kDensity;
    const bool on = frame == 1;
    FramedBox(surface, w, h, inset, h / 2 - inset, on ? kSwitchOn : kGridLine,
              hover ? kAccent : kPanelBorder);
    const double radius = h / 2 - 3 * kDensity;
    const double x = on ? w - h / 2 : h / 2;
    surface.GetPath().Clear();
    surface.GetPath().Arc(x, h / 2, radius, 0, 360);
    SetColor(surface, on ? kTitle : kLabel);
    surface.FillPath();
}

// A vertical bar meter of 16 x 160 units filled from the bottom.
void PaintMeter(IDrawSurface& surface, double level) {
    const double w = 16 * kDensity;
    const double h = 160 * kDensity;
    RoundedRectangle(surface, 0, 0, w, h, 3 * kDensity);
    SetColor(surface, kGridLine);
    surface.FillPath();
    const double inset = 3 * kDensity;
    const double fill = (h - 2 * inset) * level;
    if (fill > 0.0) {
        surface.GetPath().Clear();
        surface.GetPath().Rectangle(inset, h - inset - fill, w - 2 * inset, fill);
        SetColor(surface, kAccent);
        surface.FillPath();
    }
}

// The nine pieces of a section panel: corners of 8 x 8 units with a rounded border, edges and a
// centre of the panel colour that the group box stretches.
bool WritePanel(const std::filesystem::path& folder) {
    constexpr int kPiece = 8;
    constexpr int side = static_cast<int>(kPiece * kDensity);
    // The whole panel drawn once on a 3 x 3 grid of pieces; each piece is a window onto it.
    auto paintPanel = [](IDrawSurface& surface) {
        const double whole = 3.0 * side;
        FramedBox(surface, whole, whole, kDensity / 2, 4 * kDensity, kPanel, kPanelBorder);
    };
    const char* const names[3][3] = {{"top_left", "top", "top_right"},
                                     {"left", "center", "right"},
                                     {"bottom_left", "bottom", "bottom_right"}};
    bool written = true;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            const std::string name = std::string("panel_") + names[row][column] + ".png";
            written = WriteStrip(folder / name, side, side, 1,
                                 [&](IDrawSurface& surface, int) {
                                     surface.GetTransform().Translate(-column * side, -row * side);
                                     paintPanel(surface);
                                 }) &&
                      written;
        }
    return written;
}

// The header's icon buttons: 20 x 20 units, a rounded box with a glyph drawn in a 20-unit
// square (units, before the density).
enum class EIcon { kPrevious, kNext, kPresets, kSave, kUndo, kRedo, kMenu };
// The states the action button's image lookup finds: the normal image, "_hover", "_pushed" and
// "_disabled". The disabled one looks as the normal one: the skin dims a disabled button through
// its opacity, as it dims every control not in use.
enum class EButtonState { kNormal, kHover, kPushed };

// A curved arrow for undo (pointing left) or, mirrored, redo.
void PaintHistoryArrow(IDrawSurface& surface, bool redo) {
    auto& path = surface.GetPath();
    auto& settings = surface.GetSettings();
    surface.SaveState();
    if (redo) {
        surface.GetTransform().Translate(20 * kDensity, 0);
        surface.GetTransform().Scale(-1, 1);
    }
    settings.SetLineWidth(1.6 * kDensity);
    settings.SetLineCap(1);
    path.Clear();
    // The arc's upper half, from its left end round to its right, then down towards the tail.
    path.Arc(11 * kDensity, 11 * kDensity, 4.5 * kDensity, 180, 360);
    path.LineTo(15.5 * kDensity, 14 * kDensity);
    surface.StrokePath();
    path.Clear();
    path.MoveTo(3.5 * kDensity, 10.5 * kDensity);
    path.LineTo(6.5 * kDensity, 15 * kDensity);
    path.LineTo(9.5 * kDensity, 10.5 * kDensity);
    path.Close();
    surface.FillPath();
    surface.RestoreState();
}

void PaintIconGlyph(IDrawSurface& surface, EIcon icon) {
    auto& path = surface.GetPath();
    const double u = kDensity;
    path.Clear();
    switch (icon) {
    case EIcon::kPrevious:
    case EIcon::kNext: {
        // A triangle pointing the way the step goes.
        const bool next = icon == EIcon::kNext;
        const double base = next ? 7.5 : 12.5;
        path.MoveTo(base * u, 5.5 * u);
        path.LineTo((next ? 13.5 : 6.5) * u, 10 * u);
        path.LineTo(base * u, 14.5 * u);
        path.Close();
        surface.FillPath();
        break;
    }
    case EIcon::kPresets:
        // A list: three lines.
        for (const double y : {6.0, 9.25, 12.5})
            path.Rectangle(5 * u, y * u, 10 * u, 1.5 * u);
        surface.FillPath();
        break;
    case EIcon::kSave:
        // An arrow down into a tray.
        path.Rectangle(9.2 * u, 4 * u, 1.6 * u, 6 * u);
        path.MoveTo(6 * u, 9 * u);
        path.LineTo(14 * u, 9 * u);
        path.LineTo(10 * u, 13 * u);
        path.Close();
        path.Rectangle(5 * u, 14 * u, 10 * u, 1.6 * u);
        surface.FillPath();
        break;
    case EIcon::kUndo:
    case EIcon::kRedo:
        PaintHistoryArrow(surface, icon == EIcon::kRedo);
        break;
    case EIcon::kMenu:
        // Three dots.
        for (const double x : {6.0, 10.0, 14.0}) {
            path.NewSubPath();
            path.Arc(x * u, 10 * u, 1.4 * u, 0, 360);
        }
        surface.FillPath();
        break;
    }
}

void PaintIconButton(IDrawSurface& surface, EIcon icon, EButtonState state) {
    const double side = 20 * kDensity;
    const SColor fill = state == EButtonState::kPushed ? kGridLine : kPanel;
    FramedBox(surface, side, side, kDensity / 2, 3 * kDensity, fill,
              state == EButtonState::kNormal ? kPanelBorder : kAccent);
    SetColor(surface, state == EButtonState::kNormal ? kLabel : kTitle);
    PaintIconGlyph(surface, icon);
}

bool WriteIconButtons(const std::filesystem::path& folder) {
    const struct {
        EIcon icon;
        const char* name;
    } icons[] = {{EIcon::kPrevious, "previous"}, {EIcon::kNext, "next"},
                 {EIcon::kPresets, "presets"},   {EIcon::kSave, "save"},
                 {EIcon::kUndo, "undo"},         {EIcon::kRedo, "redo"},
                 {EIcon::kMenu, "menu"}};
    const struct {
        EButtonState state;
        const char* suffix;
    } states[] = {{EButtonState::kNormal, ""},
                  {EButtonState::kHover, "_hover"},
                  {EButtonState::kPushed, "_pushed"},
                  {EButtonState::kNormal, "_disabled"}};
    const int side = static_cast<int>(20 * kDensity);
    bool written = true;
    for (const auto& icon : icons)
        for (const auto& state : states)
            written =
                WriteStrip(folder / (std::string("button_") + icon.name + state.suffix + ".png"),
                           side, side, 1,
                           [&](IDrawSurface& surface, int) {
                               PaintIconButton(surface, icon.icon, state.state);
                           }) &&
                written;
    return written;
}

} // namespace

int main(int argc, char** argv) {
    const std::string first = argc > 1 ? argv[1] : "";
    if (argc == 2 && (first == "--help" || first == "-h")) {
        std::fputs("Usage: tovik-skin-images FOLDER\n"
                   "Draws the factory skin's images (knob strips, meters, backgrounds) into\n"
                   "FOLDER, made when missing. The build runs it. Exit status 0 when every file\n"
                   "was written.\n",
                   stdout);
        return 0;
    }
    if (argc != 2 || (first.size() > 1 && first[0] == '-')) {
        std::fprintf(stderr, "usage: tovik-skin-images FOLDER (--help tells more)\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "tovik-skin-images: cannot create %s\n", argv[1]);
        return 1;
    }

    // Frames per knob strip: a position every 2.5 % of the range.
    constexpr int kKnobFrames = 41;
    constexpr int kMeterFrames = 41;
    bool written = true;
    for (const int size : {48, 72}) {
        const int side = static_cast<int>(size * kDensity);
        for (const bool hover : {false, true}) {
            const std::string name =
                "knob" + std::to_string(size) + (hover ? "_hover" : "") + ".png";
            written = WriteStrip(folder / name, side, side, kKnobFrames,
                                 [&](IDrawSurface& surface, int i) {
                                     PaintKnob(surface, size, i / (kKnobFrames - 1.0), hover);
                                 }) &&
                      written;
        }
    }
    for (const bool hover : {false, true})
        written =
            WriteStrip(folder / (hover ? "switch_hover.png" : "switch.png"),
                       static_cast<int>(40 * kDensity), static_cast<int>(20 * kDensity), 2,
                       [&](IDrawSurface& surface, int i) { PaintSwitch(surface, i, hover); }) &&
            written;
    written = WriteStrip(folder / "meter.png", static_cast<int>(16 * kDensity),
                         static_cast<int>(160 * kDensity), kMeterFrames,
                         [](IDrawSurface& surface, int i) {
                             PaintMeter(surface, i / (kMeterFrames - 1.0));
                         }) &&
              written;
    written = WritePanel(folder) && written;
    written = WriteIconButtons(folder) && written;
    return written ? 0 : 1;
}
