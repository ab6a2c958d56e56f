#pragma once

#include "core/threads/PreciseCPUWatch.h"
#include "datamodel/guiwidgets/ColorMapGraphicsBase.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Tovik::Graphics {
class CDIBBitmap;
} // namespace Tovik::Graphics

namespace Tovik::DataModel::Controls {
class ICurveViewer;
} // namespace Tovik::DataModel::Controls

namespace Tovik::DataModel::GUIWidgets {

// A scrolling history of a curve as a colour map. At every tick the whole curve is sampled
// along its x axis (samples per pixel, or one per visible position of a discrete axis) and
// written as the newest line of a ring of lines, each y position turned into a colour by the
// colour range; lines that the elapsed time skipped since the previous tick are interpolated
// between the two samplings. The whole width (height when vertical) spans the duration:
// horizontally the newest line is at the right edge and the picture moves left; vertically it is
// at the bottom and the picture moves up, with the samples running to the right.
//
// Time is measured by a stopwatch on the framework's clock, and a tick adds only whole lines,
// keeping the remainder for the next, so the speed does not drift with the timer's jitter. After
// a stall of a full duration or more one full turn is drawn and the lost time is dropped. The ring
// is never moved in memory: drawing places its two parts. A resize stretches the history to the
// new size.
//
// Borrows the viewer, which must outlive it. GUI thread only.
class CGUICurveOverTimeColorMapDrawer : public CColorMapGraphicsBase {
public:
    explicit CGUICurveOverTimeColorMapDrawer(Controls::ICurveViewer& viewer);
    ~CGUICurveOverTimeColorMapDrawer() override;

    void Draw(Graphics::IDrawSurface& surface) override;
    // Transparent until every line of the ring has been written, and below opacity 1.
    bool IsTransparent() override;

    // 0: time runs to the right; 1: time runs downward. A change starts a new history.
    void SetOrientation(int orientation);
    int GetOrientation() const { return m_orientation; }
    // The time the whole width (height) spans; a change starts a new history. Nothing is
    // rendered at 0 or less.
    void SetDuration(int milliseconds);
    int GetDuration() const { return m_duration; }
    // The picture stays while paused; resuming starts a new history.
    void SetPaused(bool paused);
    bool IsPaused() const { return !m_running; }

    // The timer's work: while running, the lines due since the last tick are added and a redraw
    // is asked for.
    void Tick();

    // The newest line of the ring, -1 before the first.
    int GetWritePosition() const { return m_writePosition; }
    // Lines (along the time axis) and samples per line of the ring.
    int GetLineCount() const { return m_lineCount; }
    int GetLineLength() const { return m_lineLength; }

private:
    void ResetHistory();
    // Sizes the ring for the graphics' size, sample rate and sample positions.
    void Prepare();
    void ResizeRing(const Core::C2DSize& bitmapSize, int lineCount, int lineLength);
    void ResampleHistory(int count);
    void Render();
    // The samples of the previous and the current sampling mixed by the weight (1: the current),
    // as opaque colours into one line.
    void WriteLine(std::uint32_t* pixels, int line, double weight);
    std::uint32_t& Pixel(std::uint32_t* pixels, int line, int sample) const;

    Controls::ICurveViewer& m_viewer;
    int m_orientation = 0;
    int m_duration = 5000;
    bool m_running = true;
    System::CPreciseCPUWatch m_stopwatch;
    double m_accountedTime = 0.0;
    std::unique_ptr<Graphics::CDIBBitmap> m_bitmap;
    int m_lineCount = 0;
    int m_lineLength = 0;
    int m_currentSlot = 0;
    // Per sample: the y position of the previous and of the current sampling, by slot.
    std::vector<std::array<double, 2>> m_history;
    int m_writePosition = -1;
    // Lines written since the history was reset, at most the line count.
    int m_writtenLines = 0;
};

} // namespace Tovik::DataModel::GUIWidgets
