/*
 * Checks creation of objects by class GUID and interface GUID, both through the global registry
 * and through a single TObjectFactory. The pairs for the test classes come from
 * RegisteredTestClasses.cpp. Creation yields an untyped pointer that the test casts to the
 * interface it asked for and then owns, while an unknown pair or exhausted memory yields null.
 * Live counts on the test classes show that failed requests leave nothing behind.
 */
#include "core/runtime/ObjectsFactory.h"

#include "RegisteredTestClasses.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Tovik::Runtime;
using namespace Tovik::Runtime::Testing;

namespace {

// The void pointer is valid only as the interface that was requested, so pass ITestShape's GUID
// here. CTestSquare has two interface bases at different addresses, and a cast to the other one
// would misread the object.
std::unique_ptr<ITestShape> CreateShape(const char* classGUID, const char* interfaceGUID) {
    return std::unique_ptr<ITestShape>(
        static_cast<ITestShape*>(CreateObject(classGUID, interfaceGUID)));
}

// GetInstance returns the base interface, while the tests call DestroyObject on the concrete
// factory. A reference dynamic_cast throws std::bad_cast on a wrong type instead of giving null.
TObjectFactory<CTestSquare, ITestShape>& SquareFactory() {
    return dynamic_cast<TObjectFactory<CTestSquare, ITestShape>&>(
        *TObjectFactory<CTestSquare, ITestShape>::GetInstance());
}

// A factory that must never be asked to create: the pair it is offered for is taken already.
class CRefusedFactory : public IObjectFactory {
public:
    void* CreateObject(const char*, const char*) override {
        ADD_FAILURE() << "a second registration of a pair took over";
        return nullptr;
    }
};

} // namespace

TEST(ObjectsFactory, CreatesTheRegisteredClassAsTheRequestedInterface) {
    auto shape = CreateShape(CTestSquare::ClassGUID, ITestShape::InterfaceGUID);
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->GetSides(), 4);

    // The same class through its second registered interface.
    std::unique_ptr<ITestNamed> named(
        static_cast<ITestNamed*>(CreateObject(CTestSquare::ClassGUID, ITestNamed::InterfaceGUID)));
    ASSERT_TRUE(named);
    EXPECT_STREQ(named->GetName(), "square");
}

TEST(ObjectsFactory, ScalarsAreCreatedAtZero) {
    const char* guid = "{78341601-E4A6-4c98-88F4-79B2619C9AE1}";
    // The scalar is registered with one GUID for both class and interface, and it starts at 0.0
    // rather than uninitialised.
    std::unique_ptr<double> value(static_cast<double*>(CreateObject(guid, guid)));
    ASSERT_TRUE(value);
    EXPECT_EQ(*value, 0.0);
}

TEST(ObjectsFactory, UnregisteredPairsCreateNothing) {
    const std::string upper = "{2E6D3A4C-7F5B-4C8D-AE9F-1A2B3C4D5E6F}";
    std::string lower = upper;
    // Index 20 is the A that opens the fourth group: one brace, groups of 8, 4 and 4 digits and
    // three dashes come before it.
    lower[20] = 'a'; // same GUID in another letter case: a different GUID
    struct Case {
        const char* name;
        const char* classGUID;
        const char* interfaceGUID;
    } cases[] = {
        {"other letter case", lower.c_str(), ITestShape::InterfaceGUID},
        {"interface not registered for the class", CTestTriangle::ClassGUID,
         ITestNamed::InterfaceGUID},
        {"swapped arguments", ITestShape::InterfaceGUID, CTestSquare::ClassGUID},
        {"null class GUID", nullptr, ITestShape::InterfaceGUID},
        {"null interface GUID", CTestSquare::ClassGUID, nullptr},
        {"both null", nullptr, nullptr},
    };
    const int squares = CTestSquare::alive;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(IsObjectRegistered(c.classGUID, c.interfaceGUID));
        EXPECT_EQ(CreateObject(c.classGUID, c.interfaceGUID), nullptr);
    }
    EXPECT_EQ(CTestSquare::alive, squares);
}

TEST(ObjectsFactory, TheFirstRegistrationOfAPairStays) {
    // A local is enough because the registry refuses it; an accepted factory would have to outlive
    // its use by the registry.
    CRefusedFactory other;
    EXPECT_FALSE(RegisterObjectFactory(CTestSquare::ClassGUID, ITestShape::InterfaceGUID, &other));
    auto shape = CreateShape(CTestSquare::ClassGUID, ITestShape::InterfaceGUID);
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->GetSides(), 4);
}

TEST(ObjectFactory, CreatesOnlyForItsOwnPair) {
    using Factory = TObjectFactory<CTestSquare, ITestShape>;
    IObjectFactory* factory = Factory::GetInstance();
    EXPECT_EQ(factory, Factory::GetInstance());
    EXPECT_EQ(factory->CreateObject(CTestTriangle::ClassGUID, ITestShape::InterfaceGUID), nullptr);
    EXPECT_EQ(factory->CreateObject(CTestSquare::ClassGUID, ITestNamed::InterfaceGUID), nullptr);
    EXPECT_EQ(factory->CreateObject(nullptr, nullptr), nullptr);
}

TEST(ObjectFactory, DestroysAnyObjectSeenAsItsInterface) {
    // The square's factory deletes a triangle: only the interface GUID is compared.
    ITestShape* triangle = new CTestTriangle;
    // Taken with the first triangle alive, so destroying it gives triangles - 1, and kept later
    // brings the count back to triangles.
    const int triangles = CTestTriangle::alive;
    EXPECT_TRUE(SquareFactory().DestroyObject(ITestShape::InterfaceGUID, triangle));
    EXPECT_EQ(CTestTriangle::alive, triangles - 1);

    // Null counts as destroyed when the interface GUID matches.
    EXPECT_TRUE(SquareFactory().DestroyObject(ITestShape::InterfaceGUID, nullptr));

    auto kept = std::make_unique<CTestTriangle>();
    ITestShape* seen = kept.get();
    EXPECT_FALSE(SquareFactory().DestroyObject(ITestNamed::InterfaceGUID, seen));
    EXPECT_FALSE(SquareFactory().DestroyObject(nullptr, seen));
    EXPECT_EQ(CTestTriangle::alive, triangles); // still alive, deleted by its owner
}

TEST(ObjectsFactory, LookingUpAPairDoesNotAllocate) {
    Tovik::Testing::CAllocationCounter counter;
    EXPECT_TRUE(IsObjectRegistered(CTestSquare::ClassGUID, ITestShape::InterfaceGUID));
    // A failed lookup must be as free of allocation as a successful one.
    EXPECT_FALSE(IsObjectRegistered(CTestTriangle::ClassGUID, ITestNamed::InterfaceGUID));
    EXPECT_EQ(counter.GetCount(), 0u);
}

// Readers of stored documents test the created object for null; an exception would leave the
// reader half-way through a document.
TEST(ObjectsFactory, CreatesNothingWhenMemoryRunsOut) {
    const std::string overlong(120, 'x'); // its key no longer fits on the stack
    void* direct = nullptr;
    void* registered = nullptr;
    void* longKey = nullptr;
    const int squares = CTestSquare::alive;
    {
        // Results go into plain pointers and are checked after the block, because test assertions
        // may need memory themselves. overlong is built beforehand for the same reason.
        Tovik::Testing::CFailingAllocations failing;
        direct = TObjectFactory<CTestSquare, ITestShape>::GetInstance()->CreateObject(
            CTestSquare::ClassGUID, ITestShape::InterfaceGUID);
        registered = CreateObject(CTestSquare::ClassGUID, ITestShape::InterfaceGUID);
        // This class GUID is not registered, so null is expected anyway; what matters is that
        // building the long key lets no exception out.
        longKey = CreateObject(overlong.c_str(), ITestShape::InterfaceGUID);
    }
    EXPECT_EQ(direct, nullptr);
    EXPECT_EQ(registered, nullptr);
    EXPECT_EQ(longKey, nullptr);
    EXPECT_EQ(CTestSquare::alive, squares);
    EXPECT_TRUE(CreateShape(CTestSquare::ClassGUID, ITestShape::InterfaceGUID)); // and recovers
}
