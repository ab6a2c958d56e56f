/*
 * Keeps a scrolling colour picture of a curve's recent past in a ring of lines inside one bitmap.
 * Tick sizes the ring through Prepare, then Render samples the curve once into the current history
 * slot and writes the lines that are due, blending from the slot of the sampling before. Draw also
 * calls Prepare, then copies the ring in two pieces so that the newest line ends at the far edge.
 * The write position links the two paths: Render advances it, ResizeRing rescales it and Draw
 * splits the ring there.
 */
#include "datamodel/guiwidgets/CurveOverTimeColorMapDrawer.h"

#include "datamodel/controls/CurveViewer.h"
#include "datamodel/guiwidgets/ColorMapPixels.h"
#include "graphics/drawing/Bitmap.h"
#include "graphics/drawing/DrawSurface.h"

#include <algorithm>
#include <cmath>

namespace Tovik::DataModel::GUIWidgets {

CGUICurveOverTimeColorMapDrawer::CGUICurveOverTimeColorMapDrawer(Controls::ICurveViewer& viewer)
    : CColorMapGraphicsBase(viewer.GetXConfig(), viewer.GetYConfig(), viewer.GetZoomChangedEvent())
    , m_viewer(viewer)
    , m_bitmap(std::make_unique<Graphics::CDIBBitmap>(Core::C2DSize(0, 0), 32)) {
    m_stopwatch.Start();
}

CGUICurveOverTimeColorMapDrawer::~CGUICurveOverTimeColorMapDrawer() = default;

void CGUICurveOverTimeColorMapDrawer::SetOrientation(int orientation) {
    if (orientation == m_orientation)
        return;
    m_orientation = orientation;
    ResetHistory();
    Invalidate();
}

void CGUICurveOverTimeColorMapDrawer::SetDuration(int milliseconds) {
    if (milliseconds == m_duration)
        return;
    m_duration = milliseconds;
    ResetHistory();
    Invalidate();
}

void CGUICurveOverTimeColorMapDrawer::SetPaused(bool paused) {
    // The flag held is the opposite of the argument, so unequal values mean that the requested
    // state is already in force.
    if (paused != m_running)
        return;
    m_running = !paused;
    // Without the reset, the stopwatch would count the pause as elapsed time and the next tick
    // would fill the ring with lines for it.
    if (m_running)
        ResetHistory();
}

bool CGUICurveOverTimeColorMapDrawer::IsTransparent() {
    return m_lineCount < 1 || m_writtenLines < m_lineCount || OpacityToAlpha(GetOpacity()) < 255;
}

// The stopwatch, the accounted time and the write position start over together: a restarted watch
// with an old accounted time would make the due lines negative, and nothing would be added until
// it caught up.
void CGUICurveOverTimeColorMapDrawer::ResetHistory() {
    m_stopwatch.Start();
    m_bitmap->Clear();
    std::fill(m_history.begin(), m_history.end(), std::array<double, 2>{0.0, 0.0});
    m_currentSlot = 0;
    m_accountedTime = 0.0;
    m_writePosition = -1;
    m_writtenLines = 0;
}

std::uint32_t& CGUICurveOverTimeColorMapDrawer::Pixel(std::uint32_t* pixels, int line,
                                                      int sample) const {
    // Horizontally the lines are columns and the samples run upward; vertically the lines are
    // rows and the samples run to the right.
    const std::ptrdiff_t index =
        m_orientation == 1
            ? static_cast<std::ptrdiff_t>(line) * m_lineLength + sample
            : static_cast<std::ptrdiff_t>(m_lineLength - 1 - sample) * m_lineCount + line;
    return pixels[index];
}

void CGUICurveOverTimeColorMapDrawer::Prepare() {
    const Core::C2DSize size = GetSize();
    const bool vertical = m_orientation == 1;
    const double rate = GetSampleRate();
    // The -1 selects a continuous axis, since time has no discrete positions: 600 pixels at a rate
    // of 0.5 give 300 lines.
    int lineCount = AxisSampleCount(-1, vertical ? size.height : size.width, rate);
    int lineLength = AxisSampleCount(m_viewer.GetXConfig().GetVisiblePositionsCount(),
                                     vertical ? size.width : size.height, rate);
    BoundGridSamples(lineCount, lineLength);
    // Comes after the grid's own limit, so that the shared total counts the already bounded grid.
    FitGridToCachedTotal(lineCount, lineLength);
    const Core::C2DSize bitmapSize =
        vertical ? Core::C2DSize(lineLength, lineCount) : Core::C2DSize(lineCount, lineLength);
    if (m_bitmap->GetSize() != bitmapSize) {
        ResizeRing(bitmapSize, lineCount, lineLength);
    } else {
        m_lineCount = lineCount;
        m_lineLength = lineLength;
    }
}

void CGUICurveOverTimeColorMapDrawer::ResizeRing(const Core::C2DSize& bitmapSize, int lineCount,
                                                 int lineLength) {
    auto next = std::make_unique<Graphics::CDIBBitmap>(bitmapSize, 32);
    next->Clear();
    const Core::C2DSize oldSize = m_bitmap->GetSize();
    if (oldSize.width > 0 && oldSize.height > 0 && next->GetData()) {
        std::unique_ptr<Graphics::IDrawSurface> surface(next->CreateDrawSurface());
        if (surface)
            surface->DrawBitmapScaled(*m_bitmap, Core::C2DRectangle(Core::C2DPoint(0, 0), oldSize),
                                      Core::C2DRectangle(Core::C2DPoint(0, 0), bitmapSize),
                                      GetStretchFilter(), 1.0, true);
    }
    // Taken from the old bitmap, so this must precede its replacement below.
    const int oldLines = m_orientation == 1 ? oldSize.height : oldSize.width;
    if (oldLines > 0 && m_writePosition >= 0) {
        // Multiplied first, in 64 bits: the newest line keeps its place in the stretched ring.
        const auto scaled = static_cast<std::int64_t>(m_writePosition) * lineCount / oldLines;
        m_writePosition = static_cast<int>(std::min<std::int64_t>(scaled, lineCount - 1));
        m_writtenLines = static_cast<int>(std::min<std::int64_t>(
            static_cast<std::int64_t>(m_writtenLines) * lineCount / oldLines, lineCount));
    }
    m_bitmap = std::move(next);
    m_lineCount = lineCount;
    m_lineLength = lineLength;
    // Must follow the replacement of the bitmap, because an empty history leads to ResetHistory,
    // which clears the current bitmap. It must also precede WriteLine, which reads one history
    // entry for each sample of the new length.
    ResampleHistory(lineLength);
    // Stretching blends the newest line with its neighbours, the oldest among them: it is drawn
    // again from its samples, so that the right (bottom) edge shows it unchanged.
    auto* pixels = static_cast<std::uint32_t*>(m_bitmap->GetData());
    if (pixels && m_writePosition >= 0 && lineLength > 0)
        WriteLine(pixels, m_writePosition, 1.0);
}

void CGUICurveOverTimeColorMapDrawer::ResampleHistory(int count) {
    if (m_history.empty()) {
        m_history.assign(static_cast<std::size_t>(count), {0.0, 0.0});
        ResetHistory();
        return;
    }
    const auto oldCount = static_cast<int>(m_history.size());
    std::vector<std::array<double, 2>> next(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        // Going from 2 samples to 4 gives places 0, 0.5, 1 and 1.5; the last has no right
        // neighbour, so the limit on j repeats the final sample.
        const double t = static_cast<double>(k) * oldCount / count;
        const int i = static_cast<int>(t);
        const int j = std::min(i + 1, oldCount - 1);
        const double a = m_history[i][m_currentSlot];
        const double b = m_history[j][m_currentSlot];
        const double value = a + (b - a) * (t - i);
        // Both slots get the resampled current value, so the next sampling blends from it
        // whichever slot it overwrites.
        next[k] = {value, value};
    }
    m_history.swap(next);
}

void CGUICurveOverTimeColorMapDrawer::Tick() {
    if (!m_running)
        return;
    Prepare();
    // With a single line there is nothing to scroll, and the duration is a divisor in Render.
    if (m_lineCount > 1 && m_lineLength > 0 && m_duration > 0)
        Render();
    Invalidate();
}

void CGUICurveOverTimeColorMapDrawer::Render() {
    auto* pixels = static_cast<std::uint32_t*>(m_bitmap->GetData());
    if (!pixels || m_history.size() != static_cast<std::size_t>(m_lineLength))
        return;
    const int lines = m_lineCount;
    const double elapsed = m_stopwatch.GetElapsedMs();
    // With 5000 ms over 500 lines a line takes 10 ms: 24 ms unaccounted gives trunc(2.4 + 0.5) = 2
    // lines.
    const double due = std::trunc((elapsed - m_accountedTime) / m_duration * lines + 0.5);
    if (!(due >= 1))
        return; // less than half a line: the time counts at the next tick
    int added = lines;
    if (due < lines) {
        added = static_cast<int>(due);
        // Advances by the time of the whole lines, not to the elapsed time: after 2 lines of 10 ms
        // out of 24, the other 4 ms count at the next tick. Rounding up leaves a negative
        // remainder, which delays the next line instead.
        m_accountedTime += static_cast<double>(m_duration) * added / lines;
    } else {
        // A stall of a duration or more: one full turn, and the time beyond it is dropped.
        m_accountedTime = elapsed;
    }
    const int start = std::max(m_writePosition, 0);
    const int end = start + added;
    // Switching slots first keeps the previous sampling in the other slot, as the start of the
    // blend.
    m_currentSlot ^= 1;
    for (int k = 0; k < m_lineLength; ++k)
        m_history[k][m_currentSlot] =
            m_viewer.EvaluatePosition(SamplePosition(k, m_lineLength), true);
    WriteLine(pixels, end % lines, 1.0);
    for (int j = start + 1; j < end; ++j)
        WriteLine(pixels, j % lines, static_cast<double>(j - start) / (end - start));
    m_writePosition = end % lines;
    m_writtenLines = std::min(m_writtenLines + added, lines);
}

void CGUICurveOverTimeColorMapDrawer::WriteLine(std::uint32_t* pixels, int line, double weight) {
    const Graphics::CHSVColorRange& range = GetColorRange();
    const int previous = m_currentSlot ^ 1;
    for (int k = 0; k < m_lineLength; ++k) {
        const double a = m_history[k][previous];
        const double b = m_history[k][m_currentSlot];
        // At full weight the current sample is taken directly, so the newest line shows it without
        // rounding from the blend.
        const double z = weight >= 1.0 ? b : a + (b - a) * weight;
        // Stored opaque; Draw applies the opacity, so a change of it affects the whole history at
        // once.
        Pixel(pixels, line, k) = ColorRangePixel(range, z, 255);
    }
}

void CGUICurveOverTimeColorMapDrawer::Draw(Graphics::IDrawSurface& surface) {
    // The size may have changed since the last tick, and while paused no tick calls Prepare.
    Prepare();
    const int lines = m_lineCount;
    if (m_writePosition < 0 || m_writePosition >= lines || m_lineLength < 1)
        return;
    const Core::C2DSize size = GetSize();
    const bool vertical = m_orientation == 1;
    const int extent = vertical ? size.height : size.width;
    const int newest = m_writePosition + 1; // lines 0 to the write position
    // With 200 lines over 400 pixels and the write position at 49, the 50 lines up to it take d =
    // 100 pixels.
    const int d = static_cast<int>(static_cast<double>(newest) * extent / lines + 0.5);
    // Goes through the alpha byte so that it reaches exactly 1.0 at the same opacities that
    // IsTransparent counts as opaque.
    const double opacity = OpacityToAlpha(GetOpacity()) / 255.0;
    const auto draw = [&](int firstLine, int count, int from, int length) {
        // The second piece is empty when the newest line is the last of the ring.
        if (count < 1)
            return;
        const Core::C2DRectangle source =
            vertical ? Core::C2DRectangle(0, firstLine, m_lineLength, count)
                     : Core::C2DRectangle(firstLine, 0, count, m_lineLength);
        const Core::C2DRectangle target = vertical
                                              ? Core::C2DRectangle(0, from, size.width, length)
                                              : Core::C2DRectangle(from, 0, length, size.height);
        surface.DrawBitmapScaled(*m_bitmap, source, target, GetStretchFilter(), opacity, true);
    };
    draw(0, newest, extent - d, d);
    draw(newest, lines - newest, 0, extent - d);
}

} // namespace Tovik::DataModel::GUIWidgets
