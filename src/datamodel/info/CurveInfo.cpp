/*
 * Fits the shared axes-and-default base to curves: axis 0 is x, and axis 1 is y, whose default
 * supplies the constant curve when none is stored. Assignment and AssignFrom both lead into Set,
 * so a whole description is copied along one path.
 */
#include "datamodel/info/CurveInfo.h"

#include "math/functions/ConstantFunction.h"

namespace Tovik::DataModel::Objects {

template class TFunctionInfo<Math::IFunction, Math::CConstantFunction, 2>;
using TCurveBase = TFunctionInfo<Math::IFunction, Math::CConstantFunction, 2>;

CCurveInfo::CCurveInfo(const char* name, const char* comment)
    : TCurveBase(name, comment) {}

CCurveInfo::CCurveInfo(const char* name, const char* comment, const IConstParamInfo& xAxis,
                       const IConstParamInfo& yAxis, const Math::IFunction* defaultFunction)
    : TCurveBase(CObjectInfo(name, comment, nullptr), {&xAxis, &yAxis}, defaultFunction) {}

CCurveInfo::CCurveInfo(const CCurveInfo& other)
    : TCurveBase(other) {}

CCurveInfo& CCurveInfo::operator=(const CCurveInfo& other) {
    return Assign(other);
}

CCurveInfo::~CCurveInfo() = default;

const Math::IFunction& CCurveInfo::GetDefault() const {
    return GetDefaultFunction();
}

void CCurveInfo::SetDefault(const Math::IFunction& function) {
    SetDefaultFunction(function);
}

void CCurveInfo::Set(const IConstCurveInfo& other) {
    // The source may be this object: SetAll detaches the axis listeners first, so setting the y
    // axis cannot discard the constant default that the last argument may refer to. The clone
    // stored here no longer follows later changes of the y axis's default.
    SetAll(other, {&other.GetXInfo(), &other.GetYInfo()}, other.GetDefault());
}

CCurveInfo& CCurveInfo::Assign(const CCurveInfo& other) {
    static_cast<ICurveInfo&>(*this).Set(static_cast<const IConstCurveInfo&>(other));
    return *this;
}

void CCurveInfo::AssignFrom(const IConstCurveInfo& other) {
    static_cast<ICurveInfo&>(*this).Set(other);
}

} // namespace Tovik::DataModel::Objects
