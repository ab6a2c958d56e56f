/*
 * Reduces the values of several source parameters to one number and writes it to the targets.
 * Update asks PassesTrigger whether the change counts, takes the number from CombinedValue and
 * hands it to the targets. CombinedValue gives the mux function a CListValues walk over either the
 * sources or a temporary list of positions, so one function type serves both modes. The trigger
 * range is compared with numbers before mapping and reversal, whereas the targets receive the
 * number after both.
 */
#include "datamodel/capture/links/MultipleCaptureParamLink.h"

#include "datamodel/capture/Value.h"
#include "datamodel/capture/ValueEquality.h"
#include "datamodel/info/ParamInfo.h"
#include "math/functions/UnaryFunctions.h"

#include <functional>
#include <list>
#include <string_view>

namespace Tovik::DataModel::Objects {

namespace {

using IValues = Containers::IConstIterator<Core::TIConstValue<double>>;

// A walk over a standard list that presents each element as a value (Project gives it).
template <class TList, class Project>
class CListValues : public IValues {
public:
    explicit CListValues(const TList& list)
        : m_list(list)
        , m_current(list.begin()) {}

    bool IsEnd() const override { return m_current == m_list.end(); }
    void GoToEnd() override { m_current = m_list.end(); }
    void First() override { m_current = m_list.begin(); }
    void Next() override {
        if (!IsEnd())
            ++m_current;
    }
    const Core::TIConstValue<double>* GetCurrent() const override {
        return IsEnd() ? nullptr : Project()(*m_current);
    }

private:
    // Held by reference, so the list must outlive the walk and keep the element that m_current
    // stands on.
    const TList& m_list;
    typename TList::const_iterator m_current;
};

using CPositions = std::list<Core::TValue<double>>;
using CSourceList = std::list<CMultipleCaptureParamLink::CItem>;

struct SourceValue {
    const Core::TIConstValue<double>*
    operator()(const CMultipleCaptureParamLink::CItem& item) const {
        return item.m_source;
    }
};
struct PositionValue {
    // Takes the element by reference, since the returned address must point into the list and not
    // at a copy.
    const Core::TIConstValue<double>* operator()(const Core::TValue<double>& value) const {
        return &value;
    }
};

double Mean(IValues& values) {
    double sum = 0.0;
    int count = 0;
    for (values.First(); !values.IsEnd(); values.Next(), ++count)
        sum += values.GetCurrent()->GetValue();
    // Without values this avoids a division by zero. The sum is a double, so 1 and 2 give 1.5.
    return count ? sum / count : 0.0;
}

// The first value, replaced by each later one that Replaces it; 0 without values.
template <class Replaces>
double Extreme(IValues& values) {
    values.First();
    if (values.IsEnd())
        return 0.0;
    double result = values.GetCurrent()->GetValue();
    for (values.Next(); !values.IsEnd(); values.Next()) {
        const double value = values.GetCurrent()->GetValue();
        if (Replaces()(value, result))
            result = value;
    }
    return result;
}

// 1 when every value and its successor compare as Holds, else 0.
template <class Holds>
double Ordered(IValues& values) {
    values.First();
    if (values.IsEnd())
        return 1.0;
    // Comparing neighbours needs one pass: for 1, 3, 2 with less, the pair 1, 3 holds, 3, 2 fails
    // and the result is 0. A single value has no pair and gives 1.
    double previous = values.GetCurrent()->GetValue();
    for (values.Next(); !values.IsEnd(); values.Next()) {
        const double value = values.GetCurrent()->GetValue();
        if (!Holds()(previous, value))
            return 0.0;
        previous = value;
    }
    return 1.0;
}

double Max(IValues& values) {
    return Extreme<std::greater<>>(values);
}
double Min(IValues& values) {
    return Extreme<std::less<>>(values);
}
double NegatedMean(IValues& values) {
    return -Mean(values);
}
// Negates the maximum, not the values: 2 and 5 give -5, not -2.
double NegatedMax(IValues& values) {
    return -Max(values);
}
double NegatedMin(IValues& values) {
    return -Min(values);
}

struct MuxName {
    const char* text;
    ParamMuxFunction function;
};

constexpr MuxName kMuxFunctions[] = {
    {"mean", &Mean},
    {"max", &Max},
    {"min", &Min},
    {"-mean", &NegatedMean},
    {"-max", &NegatedMax},
    {"-min", &NegatedMin},
    {"<", &Ordered<std::less<>>},
    {"<=", &Ordered<std::less_equal<>>},
    {">", &Ordered<std::greater<>>},
    {">=", &Ordered<std::greater_equal<>>},
    {"=", &Ordered<ParamFloatEquals>}, // unordered values count as equal
};

// The source's value as a position of its own range.
double SourcePosition(IConstCaptureParam& source) {
    return source.GetInfo().GetPositionMapper()->ValueToPosition(source.GetValue());
}

} // namespace

// The match is exact, case included, so "Max" counts as unknown.
ParamMuxFunction GetParamMuxFunction(const char* text) {
    if (text)
        for (const MuxName& entry : kMuxFunctions)
            if (std::string_view(text) == entry.text)
                return entry.function;
    return &Mean;
}

// Starts with Max, unlike the Mean that GetParamMuxFunction gives for an unknown text.
CMultipleCaptureParamLink::CMultipleCaptureParamLink()
    : m_muxFunction(&Max) {}

CMultipleCaptureParamLink::~CMultipleCaptureParamLink() = default;

void CMultipleCaptureParamLink::SetMuxFunction(ParamMuxFunction function) {
    // Keeps m_muxFunction non-null, as CombinedValue calls it without a test.
    if (!function)
        return;
    m_muxFunction = function;
    OnSettingChanged();
}

void CMultipleCaptureParamLink::Update(IConstCaptureParam* changed) {
    // The test for sources matters when changed is given, as PassesTrigger then looks at that
    // parameter alone. It also ensures that the mux function gets at least one value.
    if (!PassesTrigger(changed) || m_sources.empty())
        return;
    // Computed once before the first write, so a target that is also a source cannot alter the
    // number that later targets get from this call.
    const double combined = CombinedValue(true);
    const bool fullUpdateWithTrigger = !changed && (m_triggerMinSet || m_triggerMaxSet);
    ForEachTarget([&](const CTarget& entry) {
        ICaptureParam* target = entry.m_target;
        if (IsSameObject(target, changed))
            return;
        // A source within the trigger range keeps its value in a full update.
        IConstCaptureParam* asSource = nullptr;
        // IsSource must run first because it fills asSource; with null, PassesTrigger would judge
        // the combined value instead. Example: sources 1 and 0 are also the targets, the mode is
        // raw, the mapping is identity, reverse is set and the trigger minimum is 0.5. Max gives
        // 1, reversed to 0; the parameter at 1 passes and is kept, the other is set to 0.
        if (fullUpdateWithTrigger && IsSource(target, asSource) && PassesTrigger(asSource))
            return;
        target->SetValue(m_normalized
                             ? target->GetInfo().GetPositionMapper()->PositionToValue(combined)
                             : combined);
    });
}

double CMultipleCaptureParamLink::CombinedValue(bool withMapping) const {
    double result = 0.0;
    if (m_normalized) {
        // Owns the computed positions and must live until the mux function returns, since the walk
        // refers to it.
        CPositions positions;
        for (const CItem& item : m_sources)
            positions.emplace_back().SetValue(SourcePosition(*item.m_source));
        CListValues<CPositions, PositionValue> values(positions);
        result = m_muxFunction(values);
    } else {
        CListValues<CSourceList, SourceValue> values(m_sources);
        result = m_muxFunction(values);
    }
    if (withMapping)
        result = m_mapping->Evaluate(result);
    // Follows the mapping, whose result may leave 0..1, and precedes the reversal, so that 1 -
    // result stays in range too: 1.3 becomes 1 and then 0.
    if (m_normalized)
        result = LimitLinkedValue(result, 0.0, 1.0);
    // Raw values are reversed by the same formula, so 5 becomes -4.
    if (withMapping && m_reverse)
        result = 1.0 - result;
    return result;
}

bool CMultipleCaptureParamLink::PassesTrigger(IConstCaptureParam* source) const {
    double value = 0.0;
    if (!source) {
        if (m_sources.empty())
            return false;
        // Mapping is left out, which also skips the reversal, so the bounds apply to the combined
        // source value.
        value = CombinedValue(false);
    } else {
        // The bounds are positions in normalised mode and raw values otherwise.
        value = m_normalized ? SourcePosition(*source) : source->GetValue();
    }
    if (m_triggerMinSet && value < m_triggerMin)
        return false;
    // Both bounds are inclusive: a value equal to the minimum or maximum passes. A bound that is
    // not enabled is ignored.
    return !(m_triggerMaxSet && value > m_triggerMax);
}

bool CMultipleCaptureParamLink::IsSource(const ICaptureParam* target,
                                         IConstCaptureParam*& source) const {
    // The first match wins; without one, source is left as the caller set it.
    for (const CItem& item : m_sources)
        if (IsSameObject(target, item.m_source)) {
            source = item.m_source;
            return true;
        }
    return false;
}

void CMultipleCaptureParamLink::OnSettingChanged() {
    if (m_enabled && !m_triggerOnModificationOnly)
        RunUpdate(nullptr);
}

} // namespace Tovik::DataModel::Objects
