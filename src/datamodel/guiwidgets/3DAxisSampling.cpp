/*
 * Plans how an axis is cut into a bounded number of evenly spaced samples; maxCount has to be at
 * least 2, since maxCount - 1 is a divisor.
 */
#include "datamodel/guiwidgets/3DAxisSampling.h"

#include "datamodel/controls/ParamViewerConfig.h"

#include <algorithm>
#include <cmath>

namespace Tovik::DataModel::GUIWidgets {

S3DAxisSampling Sample3DAxis(const Controls::IParamViewerConfig& config, int defaultCount,
                             int maxCount) {
    S3DAxisSampling sampling;
    const double start = config.GetMinPosition(false);
    const double end = config.GetMaxPosition(false);
    sampling.first = std::min(start, end);
    sampling.last = std::max(start, end);
    const int zoomed = config.GetZoomedPositionsCount();
    sampling.count = zoomed != -1 ? zoomed : defaultCount;
    if (sampling.count < 2) {
        sampling.count = std::max(sampling.count, 0);
        return sampling;
    }
    const double visible = config.GetVisiblePositionsCount();
    sampling.step = visible > 1.0 ? 1.0 / (visible - 1.0) : 1.0 / (sampling.count - 1.0);
    // 257 samples capped at 129 double the step (256 / 128), so the last sample stays in place.
    if (sampling.count > maxCount) {
        // Same span, fewer samples.
        sampling.step *= (sampling.count - 1.0) / (maxCount - 1.0);
        sampling.count = maxCount;
    }
    return sampling;
}

double Bound3DStep(double span, double step, int maxCount) {
    // Written as !(step > 0.0) so that a NaN step is also returned unchanged.
    if (!(step > 0.0) || !std::isfinite(span) || span <= 0.0)
        return step;
    const double fitting = std::floor(span / step) + 1.0;
    if (fitting <= static_cast<double>(maxCount))
        return step;
    // Span 1 with step 0.25 takes 5 samples; capped at 3, the step becomes 0.5.
    return span / (maxCount - 1.0);
}

} // namespace Tovik::DataModel::GUIWidgets
