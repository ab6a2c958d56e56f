#pragma once

#include "core/text/Color.h"
#include "datamodel/controls/ParamViewerConfig.h"
#include "graphics/widgets/opengl/3DObject.h"

namespace Tovik::DataModel::GUIWidgets {

// Three grid planes through the point of three parameters' default values, in a 3D view: on each
// axis, lines at every sample step (11 samples for a continuous axis, the discrete positions
// otherwise) from the default out to both ends, whichever way round the axis runs; at most 1001
// lines per axis, a wider axis getting a coarser step. Light grey. Any change of the three axis
// configurations asks the view for a redraw.
//
// Owns its configurations, which borrow the parameters' descriptions (bind them through
// GetXConfig, GetYConfig, GetZConfig). The thread of the view's window only.
class C3DGrid : public GUI::OpenGL::C3DObjectBase {
public:
    static constexpr int kMaxLinesPerAxis = 1001;

    C3DGrid();
    ~C3DGrid() override;

    Controls::CParamViewerConfig& GetXConfig() { return m_axes[0]; }
    Controls::CParamViewerConfig& GetYConfig() { return m_axes[1]; }
    Controls::CParamViewerConfig& GetZConfig() { return m_axes[2]; }
    const Core::CColor& GetGridColor() const { return m_gridColor; }

protected:
    void Draw() override;

private:
    Controls::CParamViewerConfig m_axes[3];
    Core::CColor m_gridColor{225, 225, 225};
};

} // namespace Tovik::DataModel::GUIWidgets
