/*
 * Checks how a shared metadata set hands out items by name and interface GUID, and what reaches
 * those items when the set's entries change. Each test fills a CMTSharedMetadata and reads it
 * back, mostly through a holder that returns the item to the factory it came from. The pointers
 * returned by the Add methods let a test change an entry behind the items already handed out.
 * Later tests put an extra factory in front of the entries and read the set through a clone and
 * through an object description.
 */
#include "datamodel/capture/MTSharedMetadata.h"

#include "core/runtime/DynamicPropertyValueLoader.h"
#include "core/runtime/ObjectsFactory.h"
#include "core/text/ConstValueIterator.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/capture/MTCaptureParam.h"
#include "datamodel/capture/MTCaptureString.h"
#include "datamodel/capture/MetadataItems.h"
#include "datamodel/info/ObjectInfo.h"
#include "datamodel/info/ParamInfo.h"
#include "datamodel/info/StringInfo.h"

#include "TestValues.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace Tovik::DataModel::Objects {
namespace {

// Requests and casts both take their type from I, so the GUID sent to a factory cannot drift from
// the type its void pointer is cast to.
template <class I>
const char* Guid() {
    return Runtime::TTypeInfoTraits<I>::GUID;
}

// An item the set handed out, given back to it when the holder goes (before the set).
template <class I>
class TItem {
public:
    // CreateObject returns a void pointer, so this cast is valid only if the factory converted the
    // object to I* first. A refused request leaves a null item, which callers test through
    // operator bool.
    TItem(Runtime::INamedObjectsFactory& set, const char* name)
        : m_set(set)
        , m_item(static_cast<I*>(set.CreateObject(name, Guid<I>()))) {}
    // The item goes back under the GUID it was requested with, because the factory has to cast the
    // void pointer back to the same interface. A refusal fails the running test, and a null item
    // is not returned at all.
    ~TItem() {
        if (m_item) {
            EXPECT_TRUE(m_set.DestroyObject(m_item, Guid<I>()));
        }
    }
    // A copied holder would give the same item back twice.
    TItem(const TItem&) = delete;
    TItem& operator=(const TItem&) = delete;

    I* Get() const { return m_item; }
    I* operator->() const { return m_item; }
    explicit operator bool() const { return m_item != nullptr; }

private:
    // Held by reference, so the factory must outlive the holder. Locals meet this when the holder
    // is declared after the set, since they are destroyed in reverse order.
    Runtime::INamedObjectsFactory& m_set;
    I* m_item;
};

// Probes whether a request succeeds. The temporary holder gives the item back before the function
// returns, so a successful probe leaves nothing outstanding.
template <class I>
bool Makes(Runtime::INamedObjectsFactory& set, const char* name) {
    return static_cast<bool>(TItem<I>(set, name));
}

// Copies the names into strings, so the list stays usable after the iterator is deleted. A factory
// that returns no iterator gives an empty list.
std::vector<std::string> Names(Runtime::INamedObjectsFactory& factory) {
    std::vector<std::string> names;
    std::unique_ptr<Containers::IConstValueIterator<const char*>> it(factory.CreateNamesIterator());
    if (it)
        for (it->First(); !it->IsEnd(); it->Next())
            names.push_back(it->GetValue());
    return names;
}

TEST(MTSharedMetadata, TheReadOnlyLockedItemIsOnAndCannotBeChanged) {
    CMTSharedMetadata set;
    set.AddLockedParam();
    {
        TItem<IConstCaptureParam> locked(set, "locked");
        ASSERT_TRUE(locked);
        EXPECT_EQ(locked->GetValue(), 1.0);
        // The lookup key is the lower-case "locked", while the description carries the display
        // name "Locked".
        EXPECT_STREQ(locked->GetInfo().GetName(), "Locked");
        EXPECT_STREQ(locked->GetInfo().GetComment(), "Item is Locked when loading presets");
        EXPECT_EQ(locked->GetInfo().GetType(), 0);
    }
    // A read-only number is refused under the writable interface and under the string interface.
    // An unknown name and a null GUID also give no object.
    EXPECT_FALSE(Makes<ICaptureParam>(set, "locked"));
    EXPECT_FALSE(Makes<IConstCaptureString>(set, "locked"));
    EXPECT_FALSE(Makes<IConstCaptureParam>(set, "persistent"));
    EXPECT_FALSE(set.CreateObject("locked", nullptr));
    EXPECT_FALSE(set.DestroyObject(nullptr, "{00000000-0000-0000-0000-000000000000}"));
}

TEST(MTSharedMetadata, AClonedSetHoldsItsOwnCurrentValues) {
    CMTSharedMetadata set;
    // Passing false makes the entry writable and starts it at 0.0, where the call without an
    // argument gives a read-only 1.0.
    set.AddLockedParam(false);
    TItem<ICaptureParam> locked(set, "locked");
    ASSERT_TRUE(locked);
    EXPECT_EQ(locked->GetValue(), 0.0);
    EXPECT_STREQ(locked->GetInfo().GetComment(), "If true, item is Locked when loading presets");
    locked->SetValue(1.0);

    std::unique_ptr<Runtime::IClonableNamedObjectsFactory> clone(set.Clone());
    // Declared after the clone, so the item is returned before the clone is deleted. The clone
    // starts from the current 1.0, not the initial 0.0, and writing 0.0 to it leaves the source at
    // 1.0.
    TItem<ICaptureParam> copy(*clone, "locked");
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetValue(), 1.0);
    copy->SetValue(0.0);
    EXPECT_EQ(locked->GetValue(), 1.0);
}

TEST(MTSharedMetadata, TheFrameworksItemsCarryTheirDescriptions) {
    CMTSharedMetadata set;
    // The single argument becomes both the value and the upper limit, with 0.0 as the lower limit.
    set.AddMaxSlopeParam(1000.0);
    set.AddPersistenceContext("Preset;Undo");
    set.AddLockContext("Preset");
    TItem<IConstCaptureParam> slope(set, "max_slope");
    ASSERT_TRUE(slope);
    EXPECT_EQ(slope->GetValue(), 1000.0);
    EXPECT_EQ(slope->GetInfo().GetMin(), 0.0);
    EXPECT_EQ(slope->GetInfo().GetMax(), 1000.0);
    Core::CCharString text;
    EXPECT_TRUE(ReadMetadataText(&set, "persistence_context", text));
    EXPECT_EQ(text, "Preset;Undo");
    // The two contexts differ in access: the persistence text is refused under the writable
    // interface, while the lock text is available for writing.
    EXPECT_FALSE(Makes<ICaptureString>(set, "persistence_context"));
    TItem<ICaptureString> lockContext(set, "lock_context");
    ASSERT_TRUE(lockContext);
    EXPECT_STREQ(lockContext->GetInfo().GetName(), "Lock Context");
}

TEST(MTSharedMetadata, ATakenNameKeepsTheFirstEntryAndAddsNothing) {
    CMTSharedMetadata set;
    EXPECT_NE(set.AddConstParam("x", CParamInfo(2, 0, 10, 3)), nullptr);
    // The second add returns null and changes neither value nor access: "x" still reads 3, not 7,
    // and is still refused as a writable parameter.
    EXPECT_EQ(set.AddParam("x", CParamInfo(2, 0, 10, 7)), nullptr);
    EXPECT_EQ(TItem<IConstCaptureParam>(set, "x")->GetValue(), 3.0);
    EXPECT_FALSE(Makes<ICaptureParam>(set, "x"));
}

// Each request gets a proxy of its own, which follows the entry: it starts from the entry's
// current value, and a change made on the entry afterwards reaches the proxy's next read.
TEST(MTSharedMetadata, EachReaderGetsItsOwnProxyThatFollowsTheEntry) {
    CMTSharedMetadata set;
    CMTCaptureParam* entry = set.AddParam("gain", CParamInfo(2, 0, 10, 3));
    CMTCaptureString* context = set.AddString("lock_context", CStringInfo("Lock Context", "", ""));
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(context, nullptr);
    // Both entries are changed before an item is requested, so a proxy that started from the
    // description's default would read 3 here instead of 4.
    entry->SetValue(4.0);
    context->SetValue("Preset");

    TItem<IConstCaptureParam> first(set, "gain");
    TItem<IConstCaptureParam> second(set, "gain");
    TItem<IConstCaptureString> text(set, "lock_context");
    ASSERT_TRUE(first && second && text);
    EXPECT_NE(static_cast<void*>(first.Get()), static_cast<void*>(second.Get()));
    // Both sides are compared as the same interface type, so the check shows that the item is a
    // separate object from the entry.
    EXPECT_NE(first.Get(), static_cast<IConstCaptureParam*>(entry));
    EXPECT_EQ(first->GetValue(), 4.0);
    EXPECT_STREQ(text->GetValue(), "Preset");

    {
        // The listener hears one event for the change from 4 to 7. The count is taken after the
        // read, so the test does not settle whether the write or the read raises it. The inner
        // scope ends the listener before its item.
        Testing::CListener heard(first->GetValueChangedEvent());
        entry->SetValue(7.0);
        context->SetValue("Undo");
        EXPECT_EQ(first->GetValue(), 7.0);
        EXPECT_EQ(heard.GetCount(), 1);
    }
    EXPECT_EQ(second->GetValue(), 7.0);
    EXPECT_STREQ(text->GetValue(), "Undo");

    // Writes through a proxy reach the entry and the other proxies.
    TItem<ICaptureParam> writer(set, "gain");
    ASSERT_TRUE(writer);
    writer->SetValue(9.0);
    EXPECT_EQ(entry->GetValue(), 9.0);
    EXPECT_EQ(second->GetValue(), 9.0);
}

// A reader thread polls its proxy while the owner changes the entry: every read sees a value the
// entry held, in order, and the read after the last change sees it.
TEST(MTSharedMetadata, AReaderOnAnotherThreadFollowsTheEntry) {
    CMTSharedMetadata set;
    CMTCaptureParam* entry = set.AddParam("gain", CParamInfo(2, 0, 1000, 0));
    ASSERT_NE(entry, nullptr);
    constexpr int last = 500;
    std::atomic<bool> done{false};
    std::atomic<bool> ordered{true};
    double finalRead = -1.0;
    std::thread reader([&] {
        // The item is requested and given back on this thread while the owner keeps writing, so
        // the set's create and destroy calls also run beside the changes.
        TItem<IConstCaptureParam> item(set, "gain");
        double previous = 0.0;
        for (;;) {
            // The flag must be read before the value. If it is already set, the following read
            // comes after the last write and has to give 500. In the other order the reader could
            // fetch 499, then see the flag and stop with a stale result.
            const bool wasDone = done.load();
            const double value = item->GetValue();
            // The owner only raises the value, from 1 to 500, so a smaller number than the
            // previous read means that changes arrived out of order.
            if (value < previous)
                ordered = false;
            previous = value;
            if (wasDone) {
                finalRead = value;
                break;
            }
        }
    });
    for (int i = 1; i <= last; ++i)
        entry->SetValue(i);
    done = true;
    // Joining makes the plain double finalRead readable here without a lock, and ensures the
    // reader has returned its item before the set goes.
    reader.join();
    EXPECT_TRUE(ordered.load());
    EXPECT_EQ(finalRead, last);
}

// Lists one name and makes a number under it.
class COneName : public Runtime::IClonableNamedObjectsFactory {
public:
    // The name made here, "locked", differs from the listed one, "extra", so the test can tell who
    // answered a request from who supplied a listed name.
    void* CreateObject(const char* name, const char* guid) override {
        if (Core::StringUtils::AreEqual(name, "locked") &&
            Core::StringUtils::AreEqual(guid, Runtime::TTypeInfoTraits<IConstCaptureParam>::GUID))
            return static_cast<IConstCaptureParam*>(new CMTCaptureParam(CParamInfo(2, 0, 9, 9)));
        return nullptr;
    }
    // The decision rests on the GUID alone, so callers must pass an object made here. Other GUIDs
    // are refused with false, and the object is left untouched.
    bool DestroyObject(void* object, const char* guid) override {
        if (!Core::StringUtils::AreEqual(guid, Runtime::TTypeInfoTraits<IConstCaptureParam>::GUID))
            return false;
        delete static_cast<IConstCaptureParam*>(object);
        return true;
    }
    Containers::IConstValueIterator<const char*>* CreateNamesIterator() override {
        return m_names.CreateNamesIterator();
    }
    // Every instance is built with the same content, so a fresh object serves as a copy.
    IClonableNamedObjectsFactory* Clone() const override { return new COneName; }

    COneName() { m_names.AddObject("extra", new Runtime::CDynamicObject, true); }

private:
    Runtime::CDynamicObjectsDictionary m_names;
};

TEST(MTSharedMetadata, ExtraFactoriesAnswerFirstAndListAfterTheEntries) {
    CMTSharedMetadata set;
    set.AddLockedParam();
    set.AddLockContext("Preset");
    EXPECT_EQ(Names(set).size(), 2u);

    // The argument is a temporary that is gone after this statement. The set still answers from it
    // below, so it must work from a copy of its own.
    set.AddFactory(COneName());
    const std::vector<std::string> names = Names(set);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names.back(), "extra");
    double value = 0.0;
    // Both sources know "locked": the entry would give 1 and the extra factory gives 9, so reading
    // 9 shows that the extra factory is asked first.
    EXPECT_TRUE(ReadMetadataNumber(&set, "locked", value));
    EXPECT_EQ(value, 9.0);
    // What the extra factories do not make still comes from the entries, given back to the set.
    EXPECT_EQ(TItem<IConstCaptureString>(set, "lock_context")->GetValue(), std::string("Preset"));
    // The clone also has to carry the extra factory, otherwise this read would fall back to the
    // entry's 1.
    std::unique_ptr<Runtime::IClonableNamedObjectsFactory> clone(set.Clone());
    EXPECT_TRUE(ReadMetadataNumber(clone.get(), "locked", value));
    EXPECT_EQ(value, 9.0);
}

TEST(MTSharedMetadata, ADescriptionKeepsAWorkingCopyOfTheSet) {
    CMTSharedMetadata metadata;
    metadata.AddLockedParam();
    CObjectInfo info("Bypass");
    info.SetObjectsFactory(&metadata);
    double locked = 0.0;
    EXPECT_TRUE(ReadMetadataNumber(info.GetObjectsFactory(), "locked", locked));
    EXPECT_EQ(locked, 1.0);
}

} // namespace
} // namespace Tovik::DataModel::Objects
