// Every factory-creatable class of the library registers itself while the library loads, under
// the exact GUID strings of the registration table, and can be created by that pair. A class
// whose registration the linker dropped, or that registers under other strings, fails here.

#include "ExpectedRegistrations.h"

#include "core/runtime/ObjectsFactory.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace Tovik::Runtime;
using namespace Tovik::Runtime::Testing;

TEST(Registrations, EveryExpectedPairIsRegisteredUnderTheTableStrings) {
    for (const auto& row : LibraryRegistrations()) {
        SCOPED_TRACE(row.className);
        EXPECT_STREQ(row.declaredClassGUID, row.classGUID);
        EXPECT_STREQ(row.declaredInterfaceGUID, row.interfaceGUID);
        EXPECT_TRUE(IsObjectRegistered(row.classGUID, row.interfaceGUID));
        // The library exports the result of the registration, and it is true.
        const void* flag = dlsym(RTLD_DEFAULT, row.flagSymbol.c_str());
        ASSERT_NE(flag, nullptr) << row.flagSymbol << " is not exported";
        EXPECT_TRUE(*static_cast<const bool*>(flag));
    }
}

TEST(Registrations, EveryRegisteredPairCreatesAnObjectThatItsFactoryDestroys) {
    for (const auto& row : LibraryRegistrations()) {
        SCOPED_TRACE(row.className);
        void* object = CreateObject(row.classGUID, row.interfaceGUID);
        ASSERT_NE(object, nullptr);
        EXPECT_TRUE(row.destroy(row.interfaceGUID, object));
    }
}

TEST(Registrations, RegistryHoldsNoPairBeyondTheExpectedOnes) {
    EXPECT_EQ(CObjectsFactory::GetInstance().GetCount(),
              static_cast<int>(LibraryRegistrations().size()))
        << "a class registers a pair that ExpectedRegistrations.h does not list";
}
