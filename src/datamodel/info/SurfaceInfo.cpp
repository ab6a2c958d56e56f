/*
 * Adapts the shared three-axis function description to surfaces: the base holds the axes and the
 * default function, and this class passes them on in x, y, z order. Copies read the source through
 * its interface, and assignment goes through Set.
 */
#include "datamodel/info/SurfaceInfo.h"

#include "math/functions/ConstantFunction.h"

namespace Tovik::DataModel::Objects {

// Matches the extern template declaration in the header; without this instantiation the base's
// members would be missing at link time.
template class TFunctionInfo<Math::IBinaryFunction, Math::CConstantBinaryFunction, 3>;
using TSurfaceBase = TFunctionInfo<Math::IBinaryFunction, Math::CConstantBinaryFunction, 3>;

CSurfaceInfo::CSurfaceInfo(const char* name, const char* comment)
    : TSurfaceBase(name, comment) {}

CSurfaceInfo::CSurfaceInfo(const IConstSurfaceInfo& other)
    : TSurfaceBase(other, {&other.GetXInfo(), &other.GetYInfo(), &other.GetZInfo()},
                   &other.GetDefault()) {}

CSurfaceInfo::CSurfaceInfo(const CSurfaceInfo& other)
    : CSurfaceInfo(static_cast<const IConstSurfaceInfo&>(other)) {}

CSurfaceInfo& CSurfaceInfo::operator=(const CSurfaceInfo& other) {
    return Assign(other);
}

CSurfaceInfo::~CSurfaceInfo() = default;

const Math::IBinaryFunction& CSurfaceInfo::GetDefault() const {
    return GetDefaultFunction();
}

void CSurfaceInfo::SetDefault(const Math::IBinaryFunction& function) {
    SetDefaultFunction(function);
}

void CSurfaceInfo::Set(const IConstSurfaceInfo& other) {
    SetAll(other, {&other.GetXInfo(), &other.GetYInfo(), &other.GetZInfo()}, other.GetDefault());
}

CSurfaceInfo& CSurfaceInfo::Assign(const CSurfaceInfo& other) {
    static_cast<ISurfaceInfo&>(*this).Set(static_cast<const IConstSurfaceInfo&>(other));
    return *this;
}

} // namespace Tovik::DataModel::Objects
