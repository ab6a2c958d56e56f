#pragma once

#include "core/text/Color.h"
#include "datamodel/controls/SurfaceViewer.h"
#include "graphics/drawing/HSVColorRange.h"
#include "graphics/widgets/opengl/3DObject.h"

#include <vector>

namespace Tovik::DataModel::GUIWidgets {

// How a 3D colour surface draws its quads.
enum E3DDrawStyle : int {
    k3DDrawPoints = 0,
    k3DDrawWireframe = 1,
    k3DDrawSolid = 2,
};

// A surface object of the model drawn in a 3D view as a mesh of quads over the normalised x and
// y positions of its axes, each vertex at the surface's normalised height and in the colour of
// that height between the low and the high colour (HSV gradient; heights outside 0..1 take the
// colour of the nearer end). Continuous axes are sampled 128 times, discrete ones at their
// positions, at most 512 samples per axis. Vertices whose height is not a finite number leave
// their quads out. Any change of the surface or its axes asks the view for a redraw.
//
// Owns its viewer, which borrows the surface (bind it through GetSurfaceViewer). The thread of
// the view's window only.
class C3DColorSurface : public GUI::OpenGL::C3DObjectBase {
public:
    static constexpr int kMaxSamplesPerAxis = 512;

    C3DColorSurface();
    ~C3DColorSurface() override;

    Controls::CSurfaceViewer& GetSurfaceViewer() { return m_viewer; }
    void SetLowColor(const Core::CColor& color);
    void SetHighColor(const Core::CColor& color);
    // An E3DDrawStyle value.
    void SetDrawStyle(int style);
    int GetDrawStyle() const { return m_drawStyle; }

protected:
    void Draw() override;

private:
    struct SRGB {
        double red, green, blue;
    };
    SRGB ColorAt(double z) const;

    Controls::CSurfaceViewer m_viewer;
    Core::CColor m_lowColor{0, 0, 0};
    Core::CColor m_highColor{255, 255, 255};
    int m_drawStyle = k3DDrawSolid;
    Graphics::CHSVColorRange m_range;
    std::vector<double> m_zCache;
    std::vector<SRGB> m_colorCache;
};

} // namespace Tovik::DataModel::GUIWidgets
