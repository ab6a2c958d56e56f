/*
 * Loads a small source document into one skin model and checks which of its objects a second model
 * holds after importing, excluding, removing or exposing them. The same-thread tests share a pair
 * of models; the source is named after loading, and that name becomes the prefix of what is
 * imported. The proxy test instead builds its source on a worker's message loop and looks at it
 * from the test thread. The last test follows a metadata change into commands that wait in a queue
 * until the test runs it.
 */
#include "appengine/workermodel/WorkerTestSupport.h"

#include "appengine/skin/loader/ModelFile.h"
#include "appengine/skin/model/ModelImport.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/capture/MTSharedMetadata.h"
#include "datamodel/info/ObjectInfo.h"

namespace Tovik::AppEngine::Testing {
namespace {

// x and y are exported while z is only required, so z tells an import of the exports from an
// import of all objects. The default 0.25 of x is the value read back through the proxy.
const char* const kSource = R"(<MODEL>
  <EXPOSED_OBJECTS object_ids='x;y'/>
  <REQUIRED_OBJECTS object_ids='z'/>
  <PARAM id='x' min='0' max='1' default='0.25'/>
  <PARAM id='y'/>
  <PARAM id='z'/>
</MODEL>)";

// Two models of one thread, the source loaded from kSource.
struct CTwoModels {
    // The models are given the addresses of the log, timers and invoker, so those are declared
    // first: members are destroyed in reverse order and the models go before what they point to.
    CTextLog log;
    Tovik::Testing::CManualTimers timers;
    Tovik::Testing::CQueueInvoker invoker;
    CSkinModel source{&timers, &invoker, nullptr, &log};
    CSkinModel target{&timers, &invoker, nullptr, &log};
    CDocuments documents;

    explicit CTwoModels(const char* sourceName) {
        EXPECT_TRUE(LoadModelFile(documents.Write("source.xml", kSource).c_str(), source, &log));
        source.SetName(sourceName);
    }
    bool Holds(const char* name) { return target.GetObjects().GetObject(name) != nullptr; }
};

TEST(ModelImport, ExportedObjectsUnderPrefixedNames) {
    // A source named "s" turns x into "s.x"; an empty name adds no prefix and no leading dot,
    // hence the check on ".x". A name the filter rejects is skipped and the result stays true. A
    // name already taken makes the result false, yet the import goes on and "s.y" still arrives.
    struct Case {
        const char* sourceName;
        const char* rejected; // not accepted by the filter (null: no filter)
        const char* taken;    // already in the target
        bool result;
        std::vector<std::string> present, absent;
    } cases[] = {
        {"", nullptr, nullptr, true, {"x", "y"}, {"z", ".x"}},
        {"s", nullptr, nullptr, true, {"s.x", "s.y"}, {"x", "s.z"}},
        {"s", "s.y", nullptr, true, {"s.x"}, {"s.y"}},
        {"s", nullptr, "s.x", false, {"s.y"}, {}},
    };
    for (const Case& c : cases) {
        CTwoModels f(c.sourceName);
        CSkinModelExposure filter(false);
        // The plain "y" stays accepted when "s.y" is rejected, so the missing object shows that
        // the filter is asked for the prefixed name.
        for (const char* name : {"x", "y", "z", "s.x", "s.y", "s.z"})
            if (!c.rejected || std::string(name) != c.rejected)
                filter.Expose(name);
        Runtime::CDynamicObject other;
        if (c.taken)
            f.target.GetObjects().AddObject(c.taken, &other, false);
        EXPECT_EQ(ImportModelObjects(f.target, f.source, c.rejected ? &filter : nullptr), c.result)
            << c.sourceName;
        for (const std::string& name : c.present)
            EXPECT_TRUE(f.Holds(name.c_str())) << name;
        for (const std::string& name : c.absent)
            EXPECT_FALSE(f.Holds(name.c_str())) << name;
        // The clash must leave the earlier entry in place, not replace it with the source's x.
        if (c.taken) {
            EXPECT_EQ(f.target.GetObjects().GetObject(c.taken), &other);
        }
        // The object added above is declared after the models and is destroyed before them, so the
        // target drops its entries while that object still exists.
        f.target.Clear();
    }
}

TEST(ModelImport, AllObjectsLessTheExcludedOnes) {
    CTwoModels f("s");
    CSkinModelExposure exclusion(false);
    // Here the exposure works the other way round: a name it exposes is left out, again matched
    // with its prefix. z comes in although the source doesn't export it.
    exclusion.Expose("s.y");
    EXPECT_TRUE(ImportAllModelObjects(f.target, f.source, nullptr, &exclusion));
    EXPECT_TRUE(f.Holds("s.x"));
    EXPECT_TRUE(f.Holds("s.z"));
    EXPECT_FALSE(f.Holds("s.y"));
    // The very objects of the source, not copies.
    EXPECT_EQ(f.target.GetObjects().GetObject("s.z"), f.source.GetObjects().GetObject("z"));
}

TEST(ModelImport, RemovingLeavesEntriesThatBelongToOthers) {
    CTwoModels f("");
    ASSERT_TRUE(ImportModelObjects(f.target, f.source, nullptr)); // x and y
    // The imported y gives way to a different object of the same name. Removing by name alone
    // would take that one too, so the removal has to tell whose object the entry holds.
    f.target.RemoveObject("y");
    Runtime::CDynamicObject own;
    f.target.GetObjects().AddObject("y", &own, false);
    RemoveModelObjects(f.target, f.source);
    EXPECT_FALSE(f.Holds("x"));
    EXPECT_EQ(f.target.GetObjects().GetObject("y"), &own);
}

// A model of another thread comes in through multi-thread proxies; a writable object, which
// also offers the read-only interface, gets the writable proxy.
TEST(ModelImport, AWorkerModelThroughProxies) {
    // With the name "w" the parameter is found as "w.x" and the model itself as "w"; with an empty
    // name it is plain "x" and the model gets no entry.
    for (const char* name : {"w", ""}) {
        CTextLog log;
        CWorkerSkinModel worker;
        System::CMessageLoop& loop = worker.GetMessageLoop();
        ASSERT_TRUE(loop.Start(-1.0f));
        CDocuments documents;
        const std::string path = documents.Write("worker.xml", kSource);
        bool loaded = false;
        CFunctionCommand load([&] {
            loaded = LoadModelFile(path.c_str(), worker.GetModel(), &log);
            worker.GetModel().SetName(name);
        });
        // The call waits for the worker's loop, so the locals captured by reference stay valid and
        // the result is set before it is checked.
        loop.InvokeSync(&load, false);
        ASSERT_TRUE(loaded);

        Tovik::Testing::CManualTimers timers;
        Tovik::Testing::CQueueInvoker invoker;
        CSkinModel target(&timers, &invoker, nullptr, &log);
        EXPECT_TRUE(ExposeWorkerModel(target, worker.GetModel(), nullptr));
        const std::string prefix = *name ? std::string(name) + "." : "";
        auto* x = Find<DataModel::ICaptureParam>(target, (prefix + "x").c_str());
        ASSERT_NE(x, nullptr) << name;
        EXPECT_DOUBLE_EQ(x->GetValue(), 0.25);
        EXPECT_EQ(Find<DataModel::ICaptureParam>(target, (prefix + "z").c_str()), nullptr);
        EXPECT_EQ(target.GetObjects().GetTypedObject<ISkinModel>(name, false),
                  *name ? &worker.GetModel() : nullptr);
        // Running the queue after clearing lets anything still waiting for this thread finish
        // while both models exist.
        target.Clear();
        invoker.RunQueue();
    }
}

} // namespace
} // namespace Tovik::AppEngine::Testing

namespace Tovik::AppEngine::Testing {
namespace {

// Metadata that counts what it is asked for.
class CCountingMetadata : public DataModel::Objects::CMTSharedMetadata {
public:
    void* CreateObject(const char* name, const char* interfaceGUID) override {
        ++created;
        return CMTSharedMetadata::CreateObject(name, interfaceGUID);
    }
    int created = 0;
};

TEST(ModelImport, MetadataChangesRunTheCommands) {
    CTextLog log;
    Tovik::Testing::CManualTimers timers;
    Tovik::Testing::CQueueInvoker invoker;
    // Held by pointer so that the test can destroy the model while the metadata and the commands
    // live on.
    auto model = std::make_unique<CSkinModel>(&timers, &invoker, nullptr, &log);
    CCountingMetadata metadata;
    metadata.AddLockedParam(false);
    DataModel::CObjectInfo info;
    info.AttachObjectsFactory(&metadata, false);

    // Without commands there is nothing to connect, and the metadata is not asked for a single
    // object.
    ConnectMetadataChangeCommands(*model, info, nullptr, nullptr);
    EXPECT_EQ(metadata.created, 0);

    int firstRuns = 0, secondRuns = 0;
    CFunctionCommand first([&] { ++firstRuns; });
    CFunctionCommand second([&] { ++secondRuns; });
    ConnectMetadataChangeCommands(*model, info, &first, &second);
    EXPECT_GT(metadata.created, 0);
    // The object comes back as an untyped pointer, so the cast must name the same interface as the
    // GUID.
    auto* locked = static_cast<DataModel::ICaptureParam*>(
        metadata.CreateObject("locked", Runtime::TTypeInfoTraits<DataModel::ICaptureParam>::GUID));
    ASSERT_NE(locked, nullptr);
    locked->SetValue(1);
    // The commands are the model's: they wait for its thread, whichever thread changed the value.
    EXPECT_EQ(firstRuns, 0);
    invoker.RunQueue();
    EXPECT_EQ(firstRuns, 1);
    EXPECT_EQ(secondRuns, 1);
    // The model owns the providers and helpers: once it is gone, changes reach nobody.
    model.reset();
    locked->SetValue(0);
    invoker.RunQueue();
    EXPECT_EQ(firstRuns, 1);
    // The object goes back to the metadata that created it, under the same GUID, before the
    // metadata itself is destroyed.
    metadata.DestroyObject(locked, Runtime::TTypeInfoTraits<DataModel::ICaptureParam>::GUID);
}

} // namespace
} // namespace Tovik::AppEngine::Testing
