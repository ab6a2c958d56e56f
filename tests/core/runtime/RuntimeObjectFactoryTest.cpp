/*
 * Tests a factory that binds one name to one registered class and creates it for the loader
 * interface only. A request succeeds when both the name and the interface GUID match exactly and
 * the class is registered for that interface. Destruction checks the interface GUID and takes no
 * name. A clone keeps working after the factory it was made from is gone.
 */
#include "core/runtime/RuntimeObjectFactory.h"

#include "core/runtime/DynamicPropertyValueLoader.h"

#include "RegisteredTestClasses.h"

#include <gtest/gtest.h>

#include <memory>

using Tovik::DataModel::Objects::IDynamicPropertyValueLoader;
using Tovik::DataModel::Objects::TRuntimeObjectFactory;
using Tovik::Runtime::IClonableNamedObjectsFactory;
using namespace Tovik::Runtime::Testing;

namespace {

using CLoaderFactory = TRuntimeObjectFactory<IDynamicPropertyValueLoader>;

// Spelled out: the factory must accept exactly this string.
constexpr const char* LoaderGUID = "{B65A11D7-5588-436B-9418-4E0C965068B1}";

} // namespace

TEST(RuntimeObjectFactory, CreatesTheRegisteredClassUnderItsOwnName) {
    CLoaderFactory factory("load_wav", CTestLoader::ClassGUID);
    const int before = CTestLoader::alive;
    void* loader = factory.CreateObject("load_wav", LoaderGUID);
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(CTestLoader::alive, before + 1);
    // The object comes first and the GUID second, the reverse of DestroyObject in TObjectFactory.
    EXPECT_TRUE(factory.DestroyObject(loader, LoaderGUID));
    EXPECT_EQ(CTestLoader::alive, before);
}

TEST(RuntimeObjectFactory, CreatesNothingForAnotherRequest) {
    CLoaderFactory factory("load_wav", CTestLoader::ClassGUID);
    // Name and interface will match for this one, but CTestSquare has no registration as a loader,
    // so there is nothing to create.
    CLoaderFactory unregistered("load_wav", CTestSquare::ClassGUID); // no loader registration
    EXPECT_EQ(factory.CreateObject("load_aif", LoaderGUID), nullptr);
    EXPECT_EQ(factory.CreateObject("Load_wav", LoaderGUID), nullptr);
    EXPECT_EQ(factory.CreateObject(nullptr, LoaderGUID), nullptr);
    EXPECT_EQ(factory.CreateObject("load_wav", ITestShape::InterfaceGUID), nullptr);
    EXPECT_EQ(factory.CreateObject("load_wav", nullptr), nullptr);
    EXPECT_EQ(unregistered.CreateObject("load_wav", LoaderGUID), nullptr);
    // No iterator is offered at all, so callers have to expect null here.
    EXPECT_EQ(factory.CreateNamesIterator(), nullptr);
}

TEST(RuntimeObjectFactory, DestroysOnlyForTheLoaderInterface) {
    CLoaderFactory factory("load_wav", CTestLoader::ClassGUID);
    auto loader = std::make_unique<CTestLoader>();
    // A refused object is left alone, so the unique_ptr still owns it and deletes it once.
    EXPECT_FALSE(
        factory.DestroyObject(static_cast<IDynamicPropertyValueLoader*>(loader.get()), nullptr));
    EXPECT_FALSE(factory.DestroyObject(static_cast<IDynamicPropertyValueLoader*>(loader.get()),
                                       ITestShape::InterfaceGUID));
    EXPECT_TRUE(factory.DestroyObject(nullptr, LoaderGUID));
}

TEST(RuntimeObjectFactory, ACloneCreatesLikeTheOriginalAndOutlivesIt) {
    auto original = std::make_unique<CLoaderFactory>("load_wav", CTestLoader::ClassGUID);
    std::unique_ptr<IClonableNamedObjectsFactory> clone(original->Clone());
    original.reset();
    void* loader = clone->CreateObject("load_wav", LoaderGUID);
    ASSERT_NE(loader, nullptr);
    EXPECT_TRUE(clone->DestroyObject(loader, LoaderGUID));
}
