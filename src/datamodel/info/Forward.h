#pragma once

// Declarations of the object information model for headers that only name its types, with the
// run-time descriptions of the interfaces that typed lookups ask for.

#include "core/runtime/TypeInfo.h"

namespace Tovik::DataModel {
class IConstObjectInfo;
} // namespace Tovik::DataModel

namespace Tovik::DataModel::Objects {
class IConstParamInfo;
class IConstStringInfo;
class IConstCurveInfo;
class IConstSurfaceInfo;
class IConstCustomPropertyInfo;
class IDynamicPropertyValue;
class IConstAction;
class IConstActionInfo;
class IConstProductInfo;
} // namespace Tovik::DataModel::Objects

namespace Tovik::Runtime {

template <>
struct TTypeInfoTraits<DataModel::IConstObjectInfo> {
    static constexpr const char* Name = "IConstObjectInfo";
    static constexpr const char* GUID = "{F72B56FD-F79E-4C90-9E81-D9C03EF13B48}";
};

template <>
struct TTypeInfoTraits<DataModel::Objects::IConstParamInfo> {
    static constexpr const char* Name = "IConstParamInfo";
    static constexpr const char* GUID = "{DFBF1DCC-A091-49ea-A2A0-6A347FDEB201}";
};

template <>
struct TTypeInfoTraits<DataModel::Objects::IConstAction> {
    static constexpr const char* Name = "IConstAction";
    static constexpr const char* GUID = "{4C631B07-8FDD-4987-9124-736B79C0F3E0}";
};

} // namespace Tovik::Runtime
