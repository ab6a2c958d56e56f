/*
 * Lets headers name the capture types without their definitions, and ties each listed interface to
 * the name and GUID used for lookups. The value kinds are aliases of two templates, so a kind is
 * identified by its pair of value type and description type. The traits at the end turn an
 * interface type into its GUID at compile time, which is how CDynamicModelObjectFactory registers
 * its rows.
 */
#pragma once

// Declarations of the capture objects (live model values) for headers that only name their
// types, with the run-time descriptions of the interfaces that typed lookups ask for.

#include "core/runtime/TypeInfo.h"
#include "datamodel/info/Forward.h"

namespace Tovik::Math {
// Declarations are enough here because the aliases below use these types only behind const
// references.
class IFunction;
class IBinaryFunction;
} // namespace Tovik::Math

namespace Tovik::Core {
// Code that casts a capture object to one of these interfaces, as the factory does for its event
// and gesture rows, needs the full definitions, since the compiler must know the inheritance to
// adjust the pointer.
class IValueChangedEventProvider;
class IConstCapture;
class ICapture;
class IRefreshTime;
} // namespace Tovik::Core

namespace Tovik::Serialization {
// The factory registers one deserializer under both IValueSerializable and IValueDeSerialize by
// casting from the first to the second, so these two must stay related by inheritance.
class IValueSerialize;
class IValueDeSerialize;
class IValueSerializable;
} // namespace Tovik::Serialization

namespace Tovik::DataModel {

// The factory offers the loader on writable custom properties and the saver on read-only ones.
class IFileLoader;
class IFileSaver;

// A live model value of type T described by TInfo: read-only and writable forms.
template <class T, class TInfo>
class TIConstCaptureObject;
// The factory casts a writable object to the read-only form with the same T and TInfo, so the two
// templates must stay related by inheritance and the paired aliases below must keep matching
// arguments.
template <class T, class TInfo>
class TICaptureObject;

// Unlike the value kinds these are ordinary classes, each declared in a read-only and a writable
// form that have separate GUIDs.
class IConstCollection;
class ICollection;
class IConstObjectsGroup;
class IObjectsGroup;

// The five kinds of model values.
using ICaptureParam = TICaptureObject<double, Objects::IConstParamInfo>;
using ICaptureString = TICaptureObject<const char*, Objects::IConstStringInfo>;
using ICaptureCurve = TICaptureObject<const Math::IFunction&, Objects::IConstCurveInfo>;
using ICaptureSurface = TICaptureObject<const Math::IBinaryFunction&, Objects::IConstSurfaceInfo>;
using ICaptureCustomProperty =
    TICaptureObject<const Objects::IDynamicPropertyValue&, Objects::IConstCustomPropertyInfo>;

using IConstCaptureParam = TIConstCaptureObject<double, Objects::IConstParamInfo>;
using IConstCaptureString = TIConstCaptureObject<const char*, Objects::IConstStringInfo>;
using IConstCaptureCurve = TIConstCaptureObject<const Math::IFunction&, Objects::IConstCurveInfo>;
using IConstCaptureSurface =
    TIConstCaptureObject<const Math::IBinaryFunction&, Objects::IConstSurfaceInfo>;
using IConstCaptureCustomProperty =
    TIConstCaptureObject<const Objects::IDynamicPropertyValue&, Objects::IConstCustomPropertyInfo>;

} // namespace Tovik::DataModel

namespace Tovik::Runtime {

// The interfaces under which the data model's dynamic objects answer.
#define TOVIK_INTERFACE_TYPE_INFO(Interface, InterfaceName, InterfaceGUID)                         \
    template <>                                                                                    \
    struct TTypeInfoTraits<Interface> {                                                            \
        static constexpr const char* Name = InterfaceName;                                         \
        static constexpr const char* GUID = InterfaceGUID;                                         \
    };

// Each use defines a full specialization, which must be visible before the traits are first used
// for that interface. An alias is not a type of its own, so two aliases with the same template
// arguments would define one specialization twice and fail to compile. A GUID must belong to a
// single interface, because a row is found by GUID and its pointer is then taken as that
// interface. Repeated inclusion in several sources is fine, as static constexpr members are
// implicitly inline since C++17.
TOVIK_INTERFACE_TYPE_INFO(DataModel::ICaptureSurface, "ICaptureSurface",
                          "{98B642F9-935C-4f63-94FD-66A23E6E11B2}")
TOVIK_INTERFACE_TYPE_INFO(DataModel::ICaptureCustomProperty, "ICaptureCustomProperty",
                          "{D6F430BF-27F2-4412-95D9-BFCACAB3FDDD}")
TOVIK_INTERFACE_TYPE_INFO(DataModel::ICaptureCurve, "ICaptureCurve",
                          "{AED469E0-03FF-49c1-B1C6-EE8EFB1A691B}")
TOVIK_INTERFACE_TYPE_INFO(DataModel::ICaptureParam, "ICaptureParam",
                          "{0EDF723E-2CF6-4a83-A57A-8BEA35A7C866}")
TOVIK_INTERFACE_TYPE_INFO(DataModel::ICaptureString, "ICaptureString",
                          "{1D41C51D-D802-4836-BFC9-14D33EDE6974}")
TOVIK_INTERFACE_TYPE_INFO(DataModel::IConstCaptureSurface, "IConstCaptureSurface",
                          "{72BCFC64-1048-4321-BA13-3A56808BD2F3}")
TOVIK_INTERFACE_TYPE_INFO(DataModel::IConstCaptureCustomProperty, "IConstCaptureCustomProperty",
                          "{3DBC9638-F75F-40c4-866D-74377031ECC8}")
TOVIK_INTERFACE_TYPE_INFO(DataModel::IConstCaptureCurve, "IConstCaptureCurve",
                          "{AAFF14E1-90D5-4e7b-96A5-FB6FE8A42F04}")
TOVIK_INTERFACE_TYPE_INFO(DataModel::IConstCaptureParam, "IConstCaptureParam",
                          "{99671D9A-E4F3-4fd8-BCCD-6F28E23A6B3F}")
TOVIK_INTERFACE_TYPE_INFO(DataModel::IConstCaptureString, "IConstCaptureString",
                          "{30196F3F-B5D5-4571-930A-83D3F0E32D16}")
TOVIK_INTERFACE_TYPE_INFO(DataModel::IConstCollection, "IConstCollection",
                          "{678763D0-382C-4946-A1B9-5F13ACD72127}")
TOVIK_INTERFACE_TYPE_INFO(DataModel::ICollection, "ICollection",
                          "{933F7F5A-E9E7-41f1-BD26-D139A3175F33}")
TOVIK_INTERFACE_TYPE_INFO(DataModel::IConstObjectsGroup, "IConstObjectsGroup",
                          "{0779F8E6-34E0-4DA5-9307-ECC37BE0FA8A}")
TOVIK_INTERFACE_TYPE_INFO(DataModel::IObjectsGroup, "IObjectsGroup",
                          "{12663D68-42B5-49C5-B0FD-980E2E9CC844}")

TOVIK_INTERFACE_TYPE_INFO(Core::ICapture, "ICapture", "{34B7CD13-56B2-453F-95B4-15D0EC4D71FE}")
TOVIK_INTERFACE_TYPE_INFO(Core::IConstCapture, "IConstCapture",
                          "{40047891-EDD1-426A-877A-93CEEF991585}")
TOVIK_INTERFACE_TYPE_INFO(Core::IValueChangedEventProvider, "IValueChangedEventProvider",
                          "{DC3A7CEB-F679-4717-9E05-43AA308C0208}")
TOVIK_INTERFACE_TYPE_INFO(Core::IRefreshTime, "IRefreshTime",
                          "{27D125AE-F5BF-49a3-BFC1-50C5E94910B9}")
TOVIK_INTERFACE_TYPE_INFO(DataModel::IFileLoader, "IFileLoader",
                          "{8F8BF8FC-C260-4D18-9054-A725DBF8F679}")
TOVIK_INTERFACE_TYPE_INFO(DataModel::IFileSaver, "IFileSaver",
                          "{E706244D-E092-4670-BF22-3556D6B36683}")
TOVIK_INTERFACE_TYPE_INFO(Serialization::IValueSerialize, "IValueSerialize",
                          "{953AB8FA-6848-432F-8E73-D4F694BF659F}")
TOVIK_INTERFACE_TYPE_INFO(Serialization::IValueDeSerialize, "IValueDeSerialize",
                          "{D1F0A0F3-3AD5-4A22-8010-78E0372FD076}")
TOVIK_INTERFACE_TYPE_INFO(Serialization::IValueSerializable, "IValueSerializable",
                          "{4D6801CB-A793-4C49-ABD4-A1DC158287FA}")

#undef TOVIK_INTERFACE_TYPE_INFO

} // namespace Tovik::Runtime
