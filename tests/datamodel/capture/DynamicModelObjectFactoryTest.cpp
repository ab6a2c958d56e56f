/*
 * Checks which interfaces an exposure answers when the factory wraps a captured object or an
 * action, and who owns the object inside. Interfaces are looked up by GUID and come back as void
 * pointers, so the type to cast an answer to follows from the GUID alone. Answers collects the
 * GUIDs an exposure responds to, and the first test compares that set with the one expected for
 * each kind. The others cover pointer identity, the ownership flag and the adding of further
 * interfaces.
 */
#include "datamodel/capture/DynamicModelObjectFactory.h"

#include "datamodel/capture/CaptureCurve.h"
#include "datamodel/capture/CaptureCustomProperty.h"
#include "datamodel/capture/CaptureParam.h"
#include "datamodel/capture/CaptureString.h"
#include "datamodel/info/Action.h"
#include "serialization/Serialize.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace Tovik::DataModel {
namespace {

using Runtime::IDynamicObject;

// The interface GUIDs through which consumers look exposures up.
namespace Guid {
// Written out rather than taken from the interface classes, so that a GUID changed there shows up
// here as an interface no longer answered.
constexpr const char* Param = "{0EDF723E-2CF6-4a83-A57A-8BEA35A7C866}";
constexpr const char* ConstParam = "{99671D9A-E4F3-4fd8-BCCD-6F28E23A6B3F}";
constexpr const char* String = "{1D41C51D-D802-4836-BFC9-14D33EDE6974}";
constexpr const char* ConstString = "{30196F3F-B5D5-4571-930A-83D3F0E32D16}";
constexpr const char* Curve = "{AED469E0-03FF-49c1-B1C6-EE8EFB1A691B}";
constexpr const char* ConstCurve = "{AAFF14E1-90D5-4e7b-96A5-FB6FE8A42F04}";
constexpr const char* CustomProperty = "{D6F430BF-27F2-4412-95D9-BFCACAB3FDDD}";
constexpr const char* ConstCustomProperty = "{3DBC9638-F75F-40c4-866D-74377031ECC8}";
constexpr const char* Capture = "{34B7CD13-56B2-453F-95B4-15D0EC4D71FE}";
constexpr const char* ConstCapture = "{40047891-EDD1-426A-877A-93CEEF991585}";
constexpr const char* ValueChanged = "{DC3A7CEB-F679-4717-9E05-43AA308C0208}";
constexpr const char* ObjectInfo = "{F72B56FD-F79E-4C90-9E81-D9C03EF13B48}";
constexpr const char* Action = "{4C631B07-8FDD-4987-9124-736B79C0F3E0}";
constexpr const char* FileLoader = "{8F8BF8FC-C260-4D18-9054-A725DBF8F679}";
constexpr const char* FileSaver = "{E706244D-E092-4670-BF22-3556D6B36683}";
constexpr const char* Serialize = "{953AB8FA-6848-432F-8E73-D4F694BF659F}";
constexpr const char* DeSerialize = "{D1F0A0F3-3AD5-4A22-8010-78E0372FD076}";
constexpr const char* Serializable = "{4D6801CB-A793-4C49-ABD4-A1DC158287FA}";
} // namespace Guid

// Answers asks for these only: a GUID that is missing from this list goes untested, even if an
// exposure responds to it.
const char* const AllGuids[] = {
    Guid::Param,       Guid::ConstParam,   Guid::String,         Guid::ConstString,
    Guid::Curve,       Guid::ConstCurve,   Guid::CustomProperty, Guid::ConstCustomProperty,
    Guid::Capture,     Guid::ConstCapture, Guid::ValueChanged,   Guid::ObjectInfo,
    Guid::Action,      Guid::FileLoader,   Guid::FileSaver,      Guid::Serialize,
    Guid::DeSerialize, Guid::Serializable,
};

// The GUIDs of AllGuids that the exposure answers.
std::set<std::string> Answers(const IDynamicObject& object) {
    std::set<std::string> answered;
    for (const char* guid : AllGuids)
        if (object.GetConstInterface(guid))
            answered.insert(guid);
    return answered;
}

TEST(DynamicModelObjectFactory, EachKindAnswersItsInterfacesAndNoOthers) {
    // The exposures below only borrow these objects, so they are declared first and thus destroyed
    // after them.
    Objects::CCaptureParam param;
    Objects::CCaptureString string;
    Objects::CCaptureCurve curve;
    Objects::CCaptureCustomProperty property;
    Objects::CAction action;
    CDynamicModelObjectFactory factory;
    const std::set<std::string> constValue = {Guid::ConstCapture, Guid::ValueChanged,
                                              Guid::ObjectInfo, Guid::Serialize};
    auto with = [](std::set<std::string> set, std::initializer_list<const char*> more) {
        set.insert(more.begin(), more.end());
        return set;
    };
    const std::set<std::string> writable = {Guid::Capture, Guid::DeSerialize, Guid::Serializable};
    struct Case {
        const char* kind;
        std::unique_ptr<IDynamicObject> exposure;
        std::set<std::string> expected;
    } cases[] = {
        {"read-only parameter",
         std::unique_ptr<IDynamicObject>(factory.CreateConstParamObject(&param, false)),
         with(constValue, {Guid::ConstParam})},
        {"parameter", std::unique_ptr<IDynamicObject>(factory.CreateParamObject(&param, false)),
         with(constValue, {Guid::ConstParam, Guid::Param})},
        {"string", std::unique_ptr<IDynamicObject>(factory.CreateStringObject(&string, false)),
         with(constValue, {Guid::ConstString, Guid::String})},
        {"curve", std::unique_ptr<IDynamicObject>(factory.CreateCurveObject(&curve, false)),
         with(constValue, {Guid::ConstCurve, Guid::Curve})},
        {"read-only custom property",
         std::unique_ptr<IDynamicObject>(factory.CreateConstCustomPropertyObject(&property, false)),
         with(constValue, {Guid::ConstCustomProperty, Guid::FileSaver})},
        {"custom property",
         std::unique_ptr<IDynamicObject>(factory.CreateCustomPropertyObject(&property, false)),
         with(constValue, {Guid::ConstCustomProperty, Guid::CustomProperty, Guid::FileLoader})},
        {"action",
         std::unique_ptr<IDynamicObject>(factory.CreateActionObject(&action, false)),
         {Guid::Action}},
    };
    for (Case& c : cases) {
        std::set<std::string> expected = c.expected;
        // The label is part of the logic: a kind gets the writable interfaces unless its text
        // contains read-only or equals action. For string that makes 4 common, 2 string and 3
        // writable interfaces, 9 in all, so a new row must be worded with this in mind.
        if (std::string(c.kind).find("read-only") == std::string::npos &&
            std::string(c.kind) != "action")
            expected.insert(writable.begin(), writable.end());
        // Comparing whole sets catches an interface too many as well as one missing.
        EXPECT_EQ(Answers(*c.exposure), expected) << c.kind;
    }
}

TEST(DynamicModelObjectFactory, InterfacesAreTheObjectsOwnAndOneDeserializerServesBothNames) {
    Objects::CCaptureString string;
    // The factory is a temporary, gone after this statement, so the exposure has to work without
    // it.
    std::unique_ptr<IDynamicObject> exposure(
        CDynamicModelObjectFactory().CreateStringObject(&string, false));
    // The cast restores the type that belongs to the GUID; comparing with the string's address
    // then shows that the exposure passes on the object itself and no wrapper or copy.
    EXPECT_EQ(static_cast<ICaptureString*>(exposure->GetInterface(Guid::String)), &string);
    EXPECT_EQ(static_cast<IConstCaptureString*>(exposure->GetInterface(Guid::ConstString)),
              &string);
    EXPECT_EQ(static_cast<const IConstObjectInfo*>(exposure->GetConstInterface(Guid::ObjectInfo)),
              &string.GetInfo());
    auto* serializable =
        static_cast<Serialization::IValueSerializable*>(exposure->GetInterface(Guid::Serializable));
    // Both sides are compared as plain addresses. Stepping to the base first matters, as a base
    // class need not start where the derived object does.
    EXPECT_EQ(static_cast<Serialization::IValueDeSerialize*>(serializable),
              exposure->GetInterface(Guid::DeSerialize));
}

// Counts the live parameters.
class CCountedParam : public Objects::CCaptureParam {
public:
    CCountedParam() { ++s_alive; }
    ~CCountedParam() override { --s_alive; }
    static inline int s_alive = 0;
};

TEST(DynamicModelObjectFactory, AnOwnedObjectGoesWithItsExposure) {
    auto* owned = new CCountedParam;
    CCountedParam borrowed;
    CDynamicModelObjectFactory factory;
    // Two parameters are alive before this line. Deleting the exposure made with true takes the
    // owned one along and leaves the borrowed one, so 2 becomes 1. The two exposures after it are
    // made with false and leave the count at 1.
    delete factory.CreateParamObject(owned, true);
    EXPECT_EQ(CCountedParam::s_alive, 1);
    delete factory.CreateParamObject(&borrowed, false);
    delete factory.CreateConstParamObject(&borrowed, false);
    EXPECT_EQ(CCountedParam::s_alive, 1);
}

TEST(DynamicModelObjectFactory, CallersAddInterfacesOfTheirOwnButNoSecondUnderAKnownGUID) {
    Objects::CCaptureParam param, other;
    std::unique_ptr<Runtime::CDynamicObject> exposure(
        CDynamicModelObjectFactory().CreateParamObject(&param, false, 1));
    // The GUID is already taken by the factory's own entry, so the addition must be refused and
    // the lookup below must still lead to param, not to other.
    EXPECT_FALSE(
        exposure->AddInterface(new Core::TOwnership<ICaptureParam>(&other, false), Guid::Param));
    EXPECT_EQ(exposure->GetInterface(Guid::Param), static_cast<ICaptureParam*>(&param));
}

} // namespace
} // namespace Tovik::DataModel
