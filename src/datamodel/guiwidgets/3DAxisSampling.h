#pragma once

namespace Tovik::DataModel::Controls {
class IParamViewerConfig;
} // namespace Tovik::DataModel::Controls

// How the 3D objects sample the axes of their model objects. Plain functions: any thread.
namespace Tovik::DataModel::GUIWidgets {

struct S3DAxisSampling {
    int count = 0;      // samples along the axis
    double step = 0.0;  // between two samples, in positions; 0 with fewer than 2 samples
    double first = 0.0; // the smaller of the axis' start and end positions
    double last = 0.0;  // the larger
};

// The axis' discrete positions (the zoomed count) or, for a continuous axis, defaultCount
// samples, one visible position apart (1 / (Z − 1) for Z visible positions above 1, else the
// count's own spacing). At most maxCount samples: a wider axis keeps its span with a coarser
// step. A count below 2 gives step 0 (a single sample), never a division by zero.
S3DAxisSampling Sample3DAxis(const Controls::IParamViewerConfig& config, int defaultCount,
                             int maxCount);

// The step, grown when more than maxCount samples of it fit in the span (counted in 64 bits).
double Bound3DStep(double span, double step, int maxCount);

} // namespace Tovik::DataModel::GUIWidgets
