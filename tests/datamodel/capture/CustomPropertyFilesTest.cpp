/*
 * Drives the loading and saving of a custom property's value from files, with test handlers as its
 * metadata. CFileHandlers hands out CLoader objects by name and records the names asked for and
 * the paths passed; CProperty wires it into a property that starts at 7. A loader may return a
 * finished number or a CDelayedProperty, whose loading the test finishes later from another
 * thread. Numbers tell the states apart: 7 is the untouched value, -2 one still loading, 42 the
 * finished one. Handlers are declared before the property that borrows them, so that they outlive
 * it.
 */
#include "datamodel/capture/CustomPropertyFiles.h"

#include "core/runtime/DynamicPropertyValueLoader.h"
#include "core/runtime/NamedObjectsFactory.h"
#include "core/threads/ThreadTestSupport.h"
#include "datamodel/capture/CaptureCustomProperty.h"
#include "datamodel/capture/DynamicModelObjectFactory.h"
#include "datamodel/capture/TestValues.h"
#include "datamodel/info/CustomPropertyInfo.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace Tovik::DataModel::Objects {
namespace {

using Testing::CListener;
using Testing::CNumberProperty;

// A value that answers no CNumberProperty gives -1, while one still loading gives -2, since
// CDelayedProperty passes the query on to its base class.
int NumberOf(const IDynamicPropertyValue& value) {
    const auto* number =
        static_cast<const CNumberProperty*>(value.GetConstInterface(CNumberProperty::ClassGUID));
    return number ? number->GetNumber() : -1;
}

// The loading of a value that finishes later: the listener registered on any copy of the value.
struct CLoading {
    Core::TIArgCommand<IDynamicPropertyValue*>* listener = nullptr;
    // Hands ownership of the finished value to the listener; with none registered nobody else
    // would free it, so it is deleted here.
    void Finish(IDynamicPropertyValue* finished) {
        if (listener)
            listener->Execute(finished);
        else
            delete finished;
    }
};

// A value still loading: its copies share the loading, as a hosted plug-in's state would.
class CDelayedProperty : public CNumberProperty, public virtual IDynamicPropertyValueDelayLoader {
public:
    explicit CDelayedProperty(std::shared_ptr<CLoading> loading)
        : CNumberProperty(-2)
        , m_loading(std::move(loading)) {}

    const void* GetConstInterface(const char* guid) const override {
        // The cast picks the interface's own subobject before the pointer becomes void, because
        // the caller casts straight back to that interface.
        if (Core::StringUtils::AreEqual(guid, IDynamicPropertyValueDelayLoader::InterfaceGUID))
            return static_cast<const IDynamicPropertyValueDelayLoader*>(this);
        return CNumberProperty::GetConstInterface(guid);
    }
    void* GetInterface(const char* guid) override {
        return const_cast<void*>(std::as_const(*this).GetConstInterface(guid));
    }
    // Hands on the same loading, so that Finish called through the test's handle reaches a
    // listener registered on this copy.
    IDynamicPropertyValue* Clone() const override { return new CDelayedProperty(m_loading); }

    Core::IDestroy* Listen(Core::TIArgCommand<IDynamicPropertyValue*>* listener) override {
        struct CRegistration : Core::IDestroy {
            std::shared_ptr<CLoading> loading;
            // Deleting the registration ends the listening: a later Finish then deletes its value.
            // The registration holds the loading by shared pointer, so this is valid even after
            // the values are gone.
            ~CRegistration() override { loading->listener = nullptr; }
        };
        m_loading->listener = listener;
        auto* registration = new CRegistration;
        registration->loading = m_loading;
        return registration;
    }

private:
    std::shared_ptr<CLoading> m_loading;
};

// Metadata offering loaders and savers by name; it records what was asked.
class CFileHandlers : public Runtime::IClonableNamedObjectsFactory {
public:
    // A loader whose Load gives what the test says (a number, or a delayed value when the
    // number is -2, nothing when it is -1); a saver that records its calls.
    class CLoader : public IDynamicPropertyValueLoader, public IDynamicPropertyValueSaver {
    public:
        CLoader(CFileHandlers& owner, int number)
            : m_owner(owner)
            , m_number(number) {}
        // Records the path before deciding, so failed loads are seen too. The caller owns the
        // value returned.
        IDynamicPropertyValue* Load(const char* path) override {
            m_owner.paths.push_back(path);
            // Must come before the test for negative numbers, which would turn -2 into no value.
            // The delayed value gets the factory's own loading, which is how the test can finish
            // it.
            if (m_number == -2)
                return new CDelayedProperty(m_owner.loading);
            return m_number < 0 ? nullptr : new CNumberProperty(m_number);
        }
        bool Save(const IDynamicPropertyValue& value, const char* path) override {
            m_owner.paths.push_back(path);
            m_owner.saved = NumberOf(value);
            return true;
        }

    private:
        CFileHandlers& m_owner;
        int m_number;
    };

    CFileHandlers(std::map<std::string, int> names)
        : m_names(std::move(names)) {}
    // Copies the offered names only. The records start empty and the loading is a new one, so a
    // test watching the original would see nothing of what a clone is asked.
    CFileHandlers(const CFileHandlers& other)
        : INamedObjectsFactory()
        , IClonableNamedObjectsFactory()
        , m_names(other.m_names) {}

    // Records the name before the lookup, so names that find nothing show up in asked as well. One
    // class serves both roles, and the guid decides which interface is returned.
    void* CreateObject(const char* name, const char* guid) override {
        asked.push_back(name);
        const auto found = m_names.find(name);
        if (found == m_names.end())
            return nullptr;
        auto* handler = new CLoader(*this, found->second);
        if (Core::StringUtils::AreEqual(guid, IDynamicPropertyValueLoader::InterfaceGUID))
            return static_cast<IDynamicPropertyValueLoader*>(handler);
        return static_cast<IDynamicPropertyValueSaver*>(handler);
    }
    // The guid must be the one the object was created with: it tells which interface the void
    // pointer stands for, and so which cast leads back to the CLoader to delete.
    bool DestroyObject(void* object, const char* guid) override {
        if (Core::StringUtils::AreEqual(guid, IDynamicPropertyValueLoader::InterfaceGUID))
            delete static_cast<CLoader*>(static_cast<IDynamicPropertyValueLoader*>(object));
        else
            delete static_cast<CLoader*>(static_cast<IDynamicPropertyValueSaver*>(object));
        return true;
    }
    Containers::IConstValueIterator<const char*>* CreateNamesIterator() override { return nullptr; }
    IClonableNamedObjectsFactory* Clone() const override { return new CFileHandlers(*this); }

    std::vector<std::string> asked;
    std::vector<std::string> paths;
    int saved = 0;
    std::shared_ptr<CLoading> loading = std::make_shared<CLoading>();

private:
    std::map<std::string, int> m_names;
};

// A custom property whose metadata are the given handlers (borrowed, so the test sees them).
struct CProperty {
    explicit CProperty(CFileHandlers* handlers) {
        if (handlers)
            property.m_info.AttachObjectsFactory(handlers, false);
        property.SetValue(CNumberProperty(7));
    }
    CCaptureCustomProperty property;
};

// The extension's own loader is asked first and ANY_file_loader only when that name finds nothing:
// take.aif asks for aif_file_loader, gets null, and then receives 2 from the general one. Without
// an extension no name is asked at all, not even the general one, and the value stays 7.
TEST(CustomPropertyFiles, LoadersAreFoundByTheLowerCaseExtensionOfTheFileName) {
    struct Case {
        const char* path;
        bool loaded;
        int value;
        std::vector<std::string> asked;
    } cases[] = {
        {"/takes/take.WAV", true, 1, {"wav_file_loader"}},
        {"/takes/take.aif", true, 2, {"aif_file_loader", "ANY_file_loader"}},
        {"/takes.v2/take", false, 7, {}}, // a dot in a folder is no extension
        {"take.", false, 7, {}},
        {"take", false, 7, {}},
    };
    for (const Case& c : cases) {
        CFileHandlers handlers({{"wav_file_loader", 1}, {"ANY_file_loader", 2}});
        CProperty p(&handlers);
        CCustomPropertyFileLoader loader(&p.property, nullptr, nullptr);
        EXPECT_EQ(loader.LoadFile(c.path), c.loaded) << c.path;
        EXPECT_EQ(NumberOf(p.property.GetValue()), c.value) << c.path;
        EXPECT_EQ(handlers.asked, c.asked) << c.path;
    }
}

TEST(CustomPropertyFiles, NothingLoadsWithoutMetadataOrAValue) {
    CProperty bare(nullptr);
    EXPECT_FALSE(CCustomPropertyFileLoader(&bare.property, nullptr, nullptr).LoadFile("a.wav"));

    // The loader exists, but -1 makes its Load return null; the property must then keep its 7.
    CFileHandlers handlers({{"wav_file_loader", -1}});
    CProperty p(&handlers);
    EXPECT_FALSE(CCustomPropertyFileLoader(&p.property, nullptr, nullptr).LoadFile("a.wav"));
    EXPECT_EQ(NumberOf(p.property.GetValue()), 7);
    EXPECT_FALSE(CCustomPropertyFileLoader(&p.property, nullptr, nullptr).LoadFile("a.mp3"));
}

TEST(CustomPropertyFiles, SaversGetTheCurrentValueAndThePath) {
    CFileHandlers handlers({{"ANY_file_saver", 0}});
    CProperty p(&handlers);
    CCustomPropertyFileSaver saver(&p.property);
    EXPECT_TRUE(saver.SaveFile("/out/state.XYZ"));
    EXPECT_EQ(handlers.saved, 7);
    // Only the handler's name uses the lower-case extension; the path reaches the saver as it was
    // given.
    EXPECT_EQ(handlers.asked, (std::vector<std::string>{"xyz_file_saver", "ANY_file_saver"}));
    EXPECT_EQ(handlers.paths, (std::vector<std::string>{"/out/state.XYZ"}));
    EXPECT_FALSE(saver.SaveFile("/out/state"));
}

// Owned by one thread: the test's. Reports from other threads are queued for it.
class COwnerInvoker : public Test::CQueueInvoker {
public:
    bool IsInvokerThread() const override { return std::this_thread::get_id() == m_owner; }

private:
    std::thread::id m_owner = std::this_thread::get_id();
};

TEST(CustomPropertyFiles, AValueFinishedOnAnotherThreadIsAppliedOnTheInvokersThread) {
    CFileHandlers handlers({{"vst_file_loader", -2}});
    CProperty p(&handlers);
    COwnerInvoker invoker;
    CCustomPropertyFileLoader loader(&p.property, nullptr, &invoker);
    CListener applied(loader.GetHandler().GetValueAppliedEvent());

    ASSERT_TRUE(loader.LoadFile("synth.vst"));
    EXPECT_EQ(NumberOf(p.property.GetValue()), -2); // the loading value, at once
    // Joining before the next check makes sure the report has been made, so the -2 that follows
    // means the value waits in the queue and not that the thread is late.
    std::thread([&] { handlers.loading->Finish(new CNumberProperty(42)); }).join();
    EXPECT_EQ(NumberOf(p.property.GetValue()), -2);
    EXPECT_EQ(invoker.RunAll(), 1);
    EXPECT_EQ(NumberOf(p.property.GetValue()), 42);
    // The listener was there before LoadFile, so a count of 1 also shows that setting the loading
    // value raised no event.
    EXPECT_EQ(applied.GetCount(), 1);
    EXPECT_TRUE(loader.GetHandler().HasAppliedValue());
    EXPECT_EQ(handlers.loading->listener, nullptr); // the registration is gone
}

TEST(CustomPropertyFiles, WithoutAnInvokerAFinishedValueIsAppliedOnTheReportingThread) {
    CFileHandlers handlers({{"vst_file_loader", -2}});
    CProperty p(&handlers);
    CCustomPropertyFileLoader loader(&p.property, nullptr, nullptr);
    ASSERT_TRUE(loader.LoadFile("synth.vst"));
    std::thread([&] { handlers.loading->Finish(new CNumberProperty(42)); }).join();
    EXPECT_EQ(NumberOf(p.property.GetValue()), 42);
}

TEST(CustomPropertyFiles, AValueQueuedForALoaderThatIsGoneIsDropped) {
    CFileHandlers handlers({{"vst_file_loader", -2}});
    CProperty p(&handlers);
    COwnerInvoker invoker;
    auto loader = std::make_unique<CCustomPropertyFileLoader>(&p.property, nullptr, &invoker);
    ASSERT_TRUE(loader->LoadFile("synth.vst"));
    std::thread([&] { handlers.loading->Finish(new CNumberProperty(42)); }).join();
    // The order matters: the value is queued first, then its loader goes, and only then does the
    // queue run.
    loader.reset();
    // Read after the loader is gone, so that the difference below comes from running the queue
    // alone.
    const int alive = CNumberProperty::s_alive;
    EXPECT_EQ(invoker.RunAll(), 1);
    EXPECT_EQ(CNumberProperty::s_alive, alive - 1); // the finished value is deleted
    EXPECT_EQ(NumberOf(p.property.GetValue()), -2);
}

// Counts the initialisers it makes and what each is asked to do.
class CInits : public ICustomPropertyInitFactory {
public:
    class CInit : public ICustomPropertyInit {
    public:
        explicit CInit(CInits& owner)
            : m_owner(owner) {}
        void Connect(const IConstCustomPropertyInfo* info) override {
            m_owner.connected += info != nullptr;
        }
        void Execute(IDynamicPropertyValue*) override { ++m_owner.executed; }

    private:
        CInits& m_owner;
    };
    ICustomPropertyInit* CreateCustomPropertyInit(const IDynamicPropertyValue&) override {
        ++created;
        // The initialiser refers back to these counters, so they must outlive the exposure that
        // holds it; the test declares inits first for that.
        return new CInit(*this);
    }
    int created = 0;
    int connected = 0;
    int executed = 0;
};

TEST(CustomPropertyFiles, ExposuresMakeOneInitialiserForTheLoaderAndOneForTheReader) {
    CFileHandlers handlers({{"wav_file_loader", 1}});
    CProperty p(&handlers);
    CInits inits;
    std::unique_ptr<Runtime::IDynamicObject> exposure(
        CDynamicModelObjectFactory(nullptr, &inits).CreateCustomPropertyObject(&p.property, false));
    // Both are created with the exposure, before anything is loaded.
    EXPECT_EQ(inits.created, 2);
    auto* loader = Runtime::QueryInterface<IFileLoader>(*exposure);
    ASSERT_TRUE(loader && loader->LoadFile("a.wav"));
    EXPECT_EQ(inits.connected, 1);
    EXPECT_EQ(inits.executed, 1);

    // Without an initialiser factory, values load unprepared.
    std::unique_ptr<Runtime::IDynamicObject> plain(
        CDynamicModelObjectFactory().CreateCustomPropertyObject(&p.property, false));
    EXPECT_TRUE(Runtime::QueryInterface<IFileLoader>(*plain)->LoadFile("a.wav"));
    EXPECT_EQ(inits.executed, 1);
}

} // namespace
} // namespace Tovik::DataModel::Objects
