/*
 * Combines the curves of several sources into one function and writes it to the targets. The
 * combination object holds the operation permanently but its operands only while Update runs: it
 * is filled with clones, handed to each target and emptied again.
 */
#include "datamodel/capture/links/MultipleCaptureCurveLink.h"

#include "math/functions/FunctionsAggregate.h"

#include <string_view>

namespace Tovik::DataModel::Objects {

namespace {

using CAggregate = Math::TNFunctionsAggregate<Math::IFunction>;

// A clone of an aggregate: it owns every entry, as every copy of an aggregate does.
CAggregate* CloneAggregate(const CAggregate& aggregate) {
    Math::IFunction* clone = aggregate.Clone();
    auto* result = dynamic_cast<CAggregate*>(clone);
    // A clone of another type cannot be used as an aggregate, so it is freed and the caller gets
    // null.
    if (!result)
        delete clone;
    return result;
}

} // namespace

CAggregate* CreateCurveCombination(const char* text) {
    const std::string_view operation(text ? text : "");
    if (operation == "-")
        return new Math::TFunctionsOperation<&Math::FunctionsLibrary::Difference>(0, 1);
    if (operation == "/")
        return new Math::TFunctionsOperation<&Math::FunctionsLibrary::Division>(0, 1);
    if (operation == "*")
        return new Math::TFunctionsOperation<&Math::FunctionsLibrary::Product>(0, 1);
    return new Math::TFunctionsOperation<&Math::FunctionsLibrary::Sum>(0, 1);
}

CMultipleCaptureCurveLink::CMultipleCaptureCurveLink()
    : m_combination(CreateCurveCombination(nullptr)) {}

CMultipleCaptureCurveLink::~CMultipleCaptureCurveLink() {
    delete m_combination;
}

// The old combination is deleted only once the clone exists, so a failed clone leaves the link
// unchanged. Emptying the clone keeps the operation and drops the operands that came with it.
void CMultipleCaptureCurveLink::SetCombination(const CAggregate& combination) {
    CAggregate* clone = CloneAggregate(combination);
    if (!clone)
        return;
    clone->SetCount(0);
    delete m_combination;
    m_combination = clone;
    if (m_enabled && !m_triggerOnModificationOnly)
        RunUpdate(nullptr);
}

void CMultipleCaptureCurveLink::Update(IConstCaptureCurve* changed) {
    // One slot per source, filled in the order the sources were added, which matters for
    // difference and quotient.
    m_combination->SetCount(static_cast<int>(m_sources.size()));
    int index = 0;
    for (const CItem& item : m_sources)
        m_combination->SetFunction(index++, item.m_source->GetValue().Clone());
    // A changed source that is also a target is skipped; with a null argument no target is.
    ForEachTarget([this, changed](const CTarget& target) {
        if (!IsSameObject(target.m_target, changed))
            target.m_target->SetValue(*m_combination);
    });
    m_combination->SetCount(0);
}

} // namespace Tovik::DataModel::Objects
