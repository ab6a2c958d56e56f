#pragma once

#include "datamodel/capture/links/MultipleCaptureObjectLink.h"

namespace Tovik::Math {
template <class I>
class TNFunctionsAggregate;
} // namespace Tovik::Math

namespace Tovik::DataModel::Objects {

// A new combination by the text of the skin attribute "mux_function": "+" sum, "-" difference,
// "/" quotient, "*" product of the curves; any other text or null gives the sum. Owned by the
// caller.
Math::TNFunctionsAggregate<Math::IFunction>* CreateCurveCombination(const char* text);

// The many-to-many curve link ("CURVE_MULTI_LINK"): every target other than the changed source
// takes the combination (by default the sum) of clones of the sources' current curves; without
// sources, the empty combination.
//
// Ownership: the link owns its combination and, during an update, the clones in it; targets keep
// their own copies. Threads: one thread, no lock. Not for the audio thread (updates clone).
class CMultipleCaptureCurveLink
    : public TMultipleCaptureObjectLink<IConstCaptureCurve, ICaptureCurve> {
public:
    CMultipleCaptureCurveLink();
    ~CMultipleCaptureCurveLink() override;

    // Keeps a clone of the combination (the caller keeps its own), emptied; an enabled link with
    // the trigger always updates at once.
    void SetCombination(const Math::TNFunctionsAggregate<Math::IFunction>& combination);

protected:
    void Update(IConstCaptureCurve* changed) override;

private:
    Math::TNFunctionsAggregate<Math::IFunction>* m_combination;
};

} // namespace Tovik::DataModel::Objects
