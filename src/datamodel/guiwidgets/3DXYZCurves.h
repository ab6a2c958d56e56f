#pragma once

#include "core/text/Color.h"
#include "datamodel/controls/CurveViewer.h"
#include "graphics/widgets/opengl/3DObject.h"

#include <vector>

namespace Tovik::DataModel::GUIWidgets {

// A space curve made of two curve objects, in a 3D view: sample i walks both curves' inputs from
// start to end and sits at (x curve's height, y curve's height, mean of the two inputs). Drawn as
// a polyline in the colour and, at half the opacity, as a ribbon of quads down to the axis
// defaults. At most 65536 samples; segments and quads with a point that is not a finite number
// are left out. Any change of either curve asks the view for a redraw.
//
// Owns its viewers, which borrow the curves (bind them through GetXCurveViewer and
// GetYCurveViewer). The thread of the view's window only.
class C3DXYZCurves : public GUI::OpenGL::C3DObjectBase {
public:
    static constexpr int kMaxPositions = 65536;

    C3DXYZCurves();
    ~C3DXYZCurves() override;

    Controls::CCurveViewer& GetXCurveViewer() { return m_xViewer; }
    Controls::CCurveViewer& GetYCurveViewer() { return m_yViewer; }
    void SetColor(const Core::CColor& color);
    const Core::CColor& GetColor() const { return m_color; }
    void SetPositionsCount(int count);
    int GetPositionsCount() const { return m_positionsCount; }

protected:
    void Draw() override;

private:
    struct SPoint {
        double x, y, z;
        bool IsFinite() const;
    };

    Controls::CCurveViewer m_xViewer;
    Controls::CCurveViewer m_yViewer;
    Core::CColor m_color{0, 0, 0};
    int m_positionsCount = 1024;
    std::vector<SPoint> m_points;
};

} // namespace Tovik::DataModel::GUIWidgets
