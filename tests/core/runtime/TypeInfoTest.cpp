/*
 * Checks the runtime type descriptions of the interfaces: the name and GUID text behind
 * TTypeInfo<T>::GetInstance(), and the identity of the object it returns. The first test sets live
 * descriptions beside literal texts in one table and compares them row by row; the second compares
 * only addresses. Objects register their interfaces under this GUID text, as the typed lookup
 * tests do, so a change to one of these strings changes the key by which an interface is found.
 */
#include "core/runtime/TypeInfo.h"

#include "appengine/skin/Forward.h"
#include "core/runtime/DynamicObject.h"
#include "core/runtime/NamedObjectsFactory.h"
#include "datamodel/capture/Forward.h"
#include "gui/Forward.h"

#include <gtest/gtest.h>

using namespace Tovik;
using Runtime::IRTTypeInfo;
using Runtime::TTypeInfo;

// EXPECT_STREQ compares character by character, so the mixed upper and lower case inside some
// GUIDs counts as well as the braces. Names follow no single pattern: IDynamicObject and
// INamedObjectsFactory carry the "Runtime::" prefix, while IConstAction is described without its
// DataModel::Objects namespace. Copy the text a description really gives when adding a row.
TEST(TypeInfo, DescribesEachInterfaceWithItsExactNameAndGUID) {
    struct Row {
        // A reference, so each row questions the very object GetInstance returned, through the
        // common IRTTypeInfo base whatever T was.
        IRTTypeInfo& info;
        const char* name;
        const char* guid;
    } rows[] = {
        {TTypeInfo<DataModel::ICaptureSurface>::GetInstance(), "ICaptureSurface",
         "{98B642F9-935C-4f63-94FD-66A23E6E11B2}"},
        {TTypeInfo<DataModel::ICaptureCustomProperty>::GetInstance(), "ICaptureCustomProperty",
         "{D6F430BF-27F2-4412-95D9-BFCACAB3FDDD}"},
        {TTypeInfo<DataModel::ICaptureCurve>::GetInstance(), "ICaptureCurve",
         "{AED469E0-03FF-49c1-B1C6-EE8EFB1A691B}"},
        {TTypeInfo<DataModel::ICaptureParam>::GetInstance(), "ICaptureParam",
         "{0EDF723E-2CF6-4a83-A57A-8BEA35A7C866}"},
        {TTypeInfo<DataModel::ICaptureString>::GetInstance(), "ICaptureString",
         "{1D41C51D-D802-4836-BFC9-14D33EDE6974}"},
        {TTypeInfo<DataModel::IConstCaptureSurface>::GetInstance(), "IConstCaptureSurface",
         "{72BCFC64-1048-4321-BA13-3A56808BD2F3}"},
        {TTypeInfo<DataModel::IConstCaptureCustomProperty>::GetInstance(),
         "IConstCaptureCustomProperty", "{3DBC9638-F75F-40c4-866D-74377031ECC8}"},
        {TTypeInfo<DataModel::IConstCaptureCurve>::GetInstance(), "IConstCaptureCurve",
         "{AAFF14E1-90D5-4e7b-96A5-FB6FE8A42F04}"},
        {TTypeInfo<DataModel::IConstCaptureParam>::GetInstance(), "IConstCaptureParam",
         "{99671D9A-E4F3-4fd8-BCCD-6F28E23A6B3F}"},
        {TTypeInfo<DataModel::IConstCaptureString>::GetInstance(), "IConstCaptureString",
         "{30196F3F-B5D5-4571-930A-83D3F0E32D16}"},
        {TTypeInfo<DataModel::Objects::IConstAction>::GetInstance(), "IConstAction",
         "{4C631B07-8FDD-4987-9124-736B79C0F3E0}"},
        {TTypeInfo<DataModel::IConstCollection>::GetInstance(), "IConstCollection",
         "{678763D0-382C-4946-A1B9-5F13ACD72127}"},
        {TTypeInfo<DataModel::ICollection>::GetInstance(), "ICollection",
         "{933F7F5A-E9E7-41f1-BD26-D139A3175F33}"},
        {TTypeInfo<DataModel::IConstObjectsGroup>::GetInstance(), "IConstObjectsGroup",
         "{0779F8E6-34E0-4DA5-9307-ECC37BE0FA8A}"},
        {TTypeInfo<DataModel::IObjectsGroup>::GetInstance(), "IObjectsGroup",
         "{12663D68-42B5-49C5-B0FD-980E2E9CC844}"},
        {TTypeInfo<DataModel::IConstObjectInfo>::GetInstance(), "IConstObjectInfo",
         "{F72B56FD-F79E-4C90-9E81-D9C03EF13B48}"},
        {TTypeInfo<DataModel::Objects::IConstParamInfo>::GetInstance(), "IConstParamInfo",
         "{DFBF1DCC-A091-49ea-A2A0-6A347FDEB201}"},
        {TTypeInfo<Core::IEventProvider>::GetInstance(), "IEventProvider",
         "{BC06277B-720E-490E-A863-C52138618F0B}"},
        {TTypeInfo<Runtime::IDynamicObject>::GetInstance(), "Runtime::IDynamicObject",
         "{D8677D56-C42F-4831-BB39-F0F1036244A9}"},
        {TTypeInfo<AppEngine::ISkinModel>::GetInstance(), "ISkinModel",
         "{B016A005-F4AF-4481-90F5-E26269045BAE}"},
        {TTypeInfo<GUI::IWidget>::GetInstance(), "IWidget",
         "{38101C8C-BF9A-4DC9-A467-2ED34D14D7CB}"},
        {TTypeInfo<Runtime::INamedObjectsFactory>::GetInstance(), "Runtime::INamedObjectsFactory",
         "{DAAB4E88-C323-49DE-A272-A0BB8AD91134}"},
    };
    for (const auto& row : rows) {
        EXPECT_STREQ(row.info.GetName(), row.name);
        // A GUID mismatch alone would not tell which interface is meant, so the expected name is
        // added to the failure text.
        EXPECT_STREQ(row.info.GetGUID(), row.guid) << row.name;
    }
}

// Addresses are compared, not contents: repeated calls for one T must give the same object, while
// the const and the writable variant of an interface are separate types with separate
// descriptions.
TEST(TypeInfo, EachInterfaceHasOneDescriptionObject) {
    IRTTypeInfo& param = TTypeInfo<DataModel::ICaptureParam>::GetInstance();
    EXPECT_EQ(&param, &TTypeInfo<DataModel::ICaptureParam>::GetInstance());
    EXPECT_NE(&param, &TTypeInfo<DataModel::IConstCaptureParam>::GetInstance());
}
