/*
 * Loads skins that contain worker models and checks what the skin sees of them, how failed loads
 * are reported and which thread does the work. Three threads take part: the test's own, the
 * skin's, reached through OnGui, and one for each worker, reached through its thread invoker.
 * Results are captured by reference and read once the call has returned. Enabling happens later
 * than loading, so tests that depend on it poll until the worker reports it.
 */
#include "appengine/workermodel/WorkerTestSupport.h"

#include "appengine/skin/reader/BuildTimeScriptEngine.h"
#include "core/threads/Thread.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"

namespace Tovik::AppEngine::Testing {
namespace {

// x is exported and hidden is only required, which keeps it inside the worker even when a skin
// asks for it by name.
const char* const kWorker = R"(<MODEL>
  <EXPOSED_OBJECTS object_ids='x'/>
  <REQUIRED_OBJECTS object_ids='hidden'/>
  <PARAM id='x' min='0' max='1' default='0.25'/>
  <PARAM id='hidden' min='0' max='1' default='0.5'/>
</MODEL>)";

// Whether the worker's model is enabled, asked on its own thread.
bool IsEnabledOnItsThread(ISkinModel& worker) {
    bool enabled = false;
    CFunctionCommand read([&] { enabled = worker.IsEnabled(); });
    // The synchronous call makes it valid to capture a local by reference and to return it
    // straight afterwards.
    worker.GetThreadInvoker()->InvokeSync(&read, false);
    return enabled;
}

// Gives null when the name is absent or the object lacks the interface. The lookup runs on the
// skin's thread, and callers go back there to read or write the value; on the test thread they
// only compare the pointer with null.
DataModel::ICaptureParam* Param(CGuiModelFixture& f, const char* name) {
    DataModel::ICaptureParam* param = nullptr;
    f.OnGui([&] { param = Find<DataModel::ICaptureParam>(*f.model, name); });
    return param;
}

TEST(WorkerModel, ExportedObjectsReachTheSkinThroughProxies) {
    CGuiModelFixture f;
    const std::string worker = f.documents.Write("worker.xml", kWorker);
    ASSERT_TRUE(f.Load("<REQUIRED_OBJECTS object_ids='w;w.x;w.hidden'/><WORKER_MODEL id='w' src='" +
                       worker + "'/>"));
    DataModel::ICaptureParam* x = Param(f, "w.x");
    ASSERT_NE(x, nullptr);
    // Not exported: not reachable, though the skin asked for it.
    EXPECT_EQ(Param(f, "w.hidden"), nullptr);
    ISkinModel* workerModel = nullptr;
    f.OnGui([&] { workerModel = f.model->GetObjects().GetTypedObject<ISkinModel>("w", false); });
    ASSERT_NE(workerModel, nullptr);
    EXPECT_STREQ(workerModel->GetName(), "w");
    // Started by the post-build command, on its own thread.
    EXPECT_TRUE(Eventually([&] { return IsEnabledOnItsThread(*workerModel); }));

    // The start value lies outside the range 0 to 1 of x, so a read that never happened can't pass
    // for a result.
    double seen = -1;
    f.OnGui([&] {
        // Writing and reading in one call shows that the skin sees its own write at once, without
        // another turn of its thread.
        x->SetValue(0.75);
        seen = x->GetValue();
    });
    EXPECT_DOUBLE_EQ(seen, 0.75);
    // The worker's own object changed on the worker's thread.
    double own = -1;
    // Inside the worker the object keeps its plain name x; the prefix exists only in the skin.
    CFunctionCommand read(
        [&] { own = Find<DataModel::IConstCaptureParam>(*workerModel, "x")->GetValue(); });
    workerModel->GetThreadInvoker()->InvokeSync(&read, false);
    EXPECT_DOUBLE_EQ(own, 0.75);
}

TEST(WorkerModel, AWorkerThatFailsToLoadLeavesNothingBehind) {
    CGuiModelFixture f;
    // The text breaks off inside the PARAM tag, so it can't be parsed as XML.
    const std::string bad = f.documents.Write("bad.xml", "<MODEL><PARAM id='x' max='nope'");
    // The three cases fail at different points: the file doesn't exist, its text is malformed, or
    // the file is good but an imported name belongs to a parameter instead of a model.
    struct Case {
        std::string body;
        const char* message;
    } cases[] = {
        {"<WORKER_MODEL id='w' src='" + f.documents.Path("missing.xml") + "'/>", "missing.xml"},
        {"<WORKER_MODEL id='w' src='" + bad + "'/>", ""},
        {"<PARAM id='notmodel'/><WORKER_MODEL id='w' imported_models='notmodel' src='" +
             f.documents.Write("ok.xml", kWorker) + "'/>",
         "notmodel"},
    };
    for (const Case& c : cases) {
        // A fresh skin for each case keeps the messages of one case out of the next, while the
        // outer fixture holds the files.
        CGuiModelFixture g;
        // A worker that can't be loaded doesn't fail the skin around it: the load still succeeds
        // and the reason is found in the log.
        EXPECT_TRUE(g.Load("<REQUIRED_OBJECTS object_ids='w;w.x;notmodel'/>" + c.body)) << c.body;
        std::size_t objects = 0;
        g.OnGui([&] {
            std::unique_ptr<Containers::IConstValueIterator<const char*>> names(
                g.model->GetObjects().CreateNamesIterator());
            // Counts the names that begin with "w", so a leftover "w" or "w.x" is caught while
            // "notmodel" is not counted.
            for (names->First(); !names->IsEnd(); names->Next())
                objects += std::string(names->GetValue()).rfind("w", 0) == 0;
        });
        EXPECT_EQ(objects, 0u) << c.body;
        EXPECT_TRUE(g.HasMessage(c.message)) << c.body;
    }
}

TEST(WorkerModel, AMissingSourceFailsTheElement) {
    CGuiModelFixture f;
    f.Load("<WORKER_MODEL id='w'/>");
    EXPECT_TRUE(f.HasMessage("cannot create worker model, src field is empty"));
}

TEST(WorkerModel, DocumentsThatLoadThemselvesAreRefused) {
    CGuiModelFixture f;
    const std::string self = f.documents.Path("self.xml");
    f.documents.Write("self.xml", "<MODEL><WORKER_MODEL src='" + self + "'/></MODEL>");
    // The path of a is needed before the file is written, because b refers to it and a refers back
    // to b.
    const std::string a = f.documents.Path("a.xml");
    const std::string b =
        f.documents.Write("b.xml", "<MODEL><WORKER_MODEL src='" + a + "'/></MODEL>");
    f.documents.Write("a.xml", "<MODEL><WORKER_MODEL src='" + b + "'/></MODEL>");
    // The first path meets itself one level down. The second goes from a to b and back to a, so
    // comparing a document with its direct parent alone would miss it.
    for (const std::string& path : {self, a}) {
        CGuiModelFixture g;
        EXPECT_TRUE(g.Load("<WORKER_MODEL src='" + path + "'/>"));
        EXPECT_TRUE(g.HasMessage("'" + path + "' is already being loaded")) << path;
    }
}

// Each level starts a thread: a chain of distinct documents stops at the nesting limit.
TEST(WorkerModel, NestedWorkersStopAtTheLimit) {
    CGuiModelFixture f;
    // Twelve files, level0 to level11, reach well past the limit. Levels 0 to 7 make eight nested
    // workers, level8 is refused, and level9 must not appear in the log because nobody gets to
    // read the file that names it.
    const int levels = 12;
    for (int i = 0; i < levels; ++i) {
        const std::string next =
            i + 1 < levels ? "<WORKER_MODEL src='" +
                                 f.documents.Path("level" + std::to_string(i + 1) + ".xml") + "'/>"
                           : "";
        f.documents.Write("level" + std::to_string(i) + ".xml", "<MODEL>" + next + "</MODEL>");
    }
    EXPECT_TRUE(f.Load("<WORKER_MODEL src='" + f.documents.Path("level0.xml") + "'/>"));
    EXPECT_TRUE(f.HasMessage("level8.xml', too many nested worker models"));
    EXPECT_FALSE(f.HasMessage("level9.xml"));
}

// Each worker has a thread: siblings, and the workers inside them, count against one ceiling
// for the whole load.
TEST(WorkerModel, WorkersOfOneLoadStopAtTheCeiling) {
    CGuiModelFixture f;
    const std::string leaf = f.documents.Write("leaf.xml", "<MODEL/>");
    // The pair document is itself a worker with two leaves, so one sibling costs 3. Five siblings
    // use 15 and the sixth is number 16, which leaves no room for its leaves. Seven siblings would
    // need 21.
    std::string pair = "<MODEL>";
    for (int i = 0; i < 2; ++i)
        pair += "<WORKER_MODEL src='" + leaf + "'/>";
    const std::string inner = f.documents.Write("pair.xml", pair + "</MODEL>");
    std::string body;
    for (int i = 0; i < 7; ++i)
        body += "<WORKER_MODEL id='w" + std::to_string(i) + "' src='" + inner + "'/>";
    EXPECT_TRUE(f.Load(body));
    EXPECT_TRUE(f.HasMessage("cannot create worker model '" + leaf +
                             "', more than 16 worker models in one load"));
    // Each sibling brings three: the sixth's own workers pass the ceiling, the seventh is
    // refused itself.
    EXPECT_TRUE(f.HasMessage("cannot create worker model '" + inner + "', more than 16"));
}

TEST(WorkerModel, ASecondWorkerLinksToTheExportsOfTheFirst) {
    CGuiModelFixture f;
    const std::string first = f.documents.Write("first.xml", kWorker);
    // The second worker requires the first's x under its prefixed name and exports its own.
    const std::string second = f.documents.Write("second.xml", R"(<MODEL>
  <EXPOSED_OBJECTS object_ids='first.x'/>
</MODEL>)");
    // Names grow by one prefix at each step: x of the first worker is "first.x" in the skin and in
    // the second worker, and "second.first.x" once the second exports it again. The list of
    // imported models ends in a separator, which is accepted.
    ASSERT_TRUE(f.Load("<REQUIRED_OBJECTS object_ids='first;second.first.x'/>"
                       "<WORKER_MODEL id='first' src='" +
                       first +
                       "'/>"
                       "<WORKER_MODEL id='second' imported_models='first;' src='" +
                       second + "'/>"));
    DataModel::ICaptureParam* chained = Param(f, "second.first.x");
    ASSERT_NE(chained, nullptr);
    double seen = -1;
    f.OnGui([&] { seen = chained->GetValue(); });
    // The 0.25 is the default of the first worker's x, read by way of the second.
    EXPECT_DOUBLE_EQ(seen, 0.25);
}

TEST(WorkerModel, UnlinkingTheSkinDisablesTheWorkerBeforeItReturns) {
    CGuiModelFixture f;
    const std::string worker = f.documents.Write("worker.xml", kWorker);
    ASSERT_TRUE(
        f.Load("<REQUIRED_OBJECTS object_ids='w'/><WORKER_MODEL id='w' src='" + worker + "'/>"));
    ISkinModel* workerModel = nullptr;
    f.OnGui([&] { workerModel = f.model->GetObjects().GetTypedObject<ISkinModel>("w", false); });
    ASSERT_NE(workerModel, nullptr);
    // The worker must be enabled first, or finding it disabled later would prove nothing.
    ASSERT_TRUE(Eventually([&] { return IsEnabledOnItsThread(*workerModel); }));
    bool enabledAfterUnlink = true;
    // The state is read in the same call as the unlinking and directly on this thread. A disabling
    // that was merely posted to the worker could still show as enabled here.
    f.OnGui([&] {
        f.model->Unlink();
        enabledAfterUnlink = workerModel->IsEnabled();
    });
    EXPECT_FALSE(enabledAfterUnlink);
}

// A glide that steps every millisecond on the worker's thread while the skin's thread writes and
// reads through the proxies.
TEST(WorkerModel, AnAnimationOnTheWorkerThreadReachesTheSkin) {
    CGuiModelFixture f;
    const std::string worker = f.documents.Write("worker.xml", R"(<MODEL>
  <EXPOSED_OBJECTS object_ids='x;glide'/>
  <PARAM id='x' min='0' max='1' default='0'/>
  <PARAM_ANIMATOR id='glide' param_id='x' duration_ms='50' refresh_time_ms='1'/>
</MODEL>)");
    ASSERT_TRUE(f.Load("<REQUIRED_OBJECTS object_ids='w.x;w.glide'/><WORKER_MODEL id='w' src='" +
                       worker + "'/>"));
    DataModel::ICaptureParam* x = Param(f, "w.x");
    DataModel::ICaptureParam* glide = Param(f, "w.glide");
    ASSERT_NE(x, nullptr);
    ASSERT_NE(glide, nullptr);
    ISkinModel* workerModel = nullptr;
    f.OnGui([&] { workerModel = f.model->GetObjects().GetTypedObject<ISkinModel>("w", false); });
    ASSERT_TRUE(Eventually([&] { return IsEnabledOnItsThread(*workerModel); }));
    // The glide's value is the target that x moves to: from 0 to 1 in 50 ms, with a refresh each
    // millisecond.
    f.OnGui([&] { glide->SetValue(1); });
    // Each poll is a separate short call, so the skin's thread is free between reads. The
    // comparison is exact because the glide has to end on its target and not just near it.
    EXPECT_TRUE(Eventually([&] {
        double value = 0;
        f.OnGui([&] { value = x->GetValue(); });
        return value == 1.0;
    }));
}

// A build-time script engine that notes the thread each evaluation runs on.
class CThreadNotingEngine : public IBuildTimeScriptEngine {
public:
    // Static because the engine is created through the factory and the test never holds the
    // instance; atomic because the evaluating thread writes it and the test thread reads it. Zero
    // means that no evaluation has taken place.
    static inline std::atomic<unsigned> s_thread{0};
    static IBuildTimeScriptEngine* Create() { return new CThreadNotingEngine; }

    bool Init(Core::IMessageLog*, bool, bool) override { return true; }
    bool AddScriptFile(const char*, Core::IMessageLog*) override { return true; }
    bool BuildModule(Core::IMessageLog*) override { return true; }
    // Gives the same text for whatever expression it gets: a newly allocated array with '1' and
    // its terminator, handed over through the out parameter.
    bool EvaluateToString(const char*, char*& out, Core::IMessageLog*) override {
        s_thread = System::CThread::GetCurrentThreadId();
        out = new char[2]{'1', 0};
        return true;
    }
    void Shutdown() override {}
};

// The worker's document is read and built on the worker's own thread, not on the loading one:
// its 1 ms timer runs there from the moment it exists, while the rest of the document is built
// (ThreadSanitizer watches this test).
TEST(WorkerModel, TheDocumentIsBuiltOnTheWorkerThread) {
    CGuiModelFixture f;
    f.documents.Write("probe.as", "");
    std::string required = "t.elapsed;t.enabled", params;
    // Two hundred parameters, p0 to p199, lengthen the build so that the 1 ms timer declared ahead
    // of them has time to fire while they are being created.
    for (int i = 0; i < 200; ++i) {
        required += ";p" + std::to_string(i);
        params += "<PARAM id='p" + std::to_string(i) + "' min='0' max='1'/>";
    }
    // The variable's script is what makes the build call the engine; without it no thread would be
    // noted.
    const std::string worker = f.documents.Write(
        "worker.xml", "<MODEL build_time_script_include='probe.as'><REQUIRED_OBJECTS object_ids='" +
                          required + "'/><TIMER id='t' refresh_time_ms='1'/>" + params +
                          "<VARIABLE id='v' script='probe()'/></MODEL>");
    // The library's own engine comes back afterwards, for the tests that follow.
    const BuildTimeScriptEngineFactory previous = GetDefaultBuildTimeScriptEngineFactory();
    // The default factory is shared by the whole process, so it is replaced just before the load.
    SetDefaultBuildTimeScriptEngineFactory(&CThreadNotingEngine::Create);
    const bool loaded =
        f.Load("<REQUIRED_OBJECTS object_ids='w'/><WORKER_MODEL id='w' src='" + worker + "'/>");
    // Restored ahead of the assertion, which leaves the test on failure and would otherwise keep
    // the replacement installed.
    SetDefaultBuildTimeScriptEngineFactory(previous);
    ASSERT_TRUE(loaded);
    ISkinModel* workerModel = nullptr;
    f.OnGui([&] { workerModel = f.model->GetObjects().GetTypedObject<ISkinModel>("w", false); });
    ASSERT_NE(workerModel, nullptr);
    unsigned workerThread = 0;
    Tovik::Testing::RunOn(*workerModel->GetThreadInvoker(),
                          [&] { workerThread = System::CThread::GetCurrentThreadId(); });
    // Checked first, because two ids that were both left at zero would also compare equal.
    EXPECT_NE(CThreadNotingEngine::s_thread.load(), 0u);
    EXPECT_EQ(CThreadNotingEngine::s_thread.load(), workerThread);
}

} // namespace
} // namespace Tovik::AppEngine::Testing
