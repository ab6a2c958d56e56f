/*
 * Runs the skin model factory's build sequence and checks which steps are logged, in what order,
 * and what becomes of the queued commands. A test usually gives a fixture's log, reader and model
 * to a factory, queues commands or writes a small document, then parses it or runs the build
 * directly. Commands append their name to a shared journal string when run and the name with a
 * leading "~" when deleted, so one string comparison covers both order and lifetime. Free
 * parameters are declared before the fixture, so they outlive the model that refers to them.
 */
#include "appengine/skin/loader/ConnectCommands.h"
#include "appengine/skin/loader/LoaderTestSupport.h"
#include "appengine/skin/loader/SkinModelFactory.h"
#include "datamodel/capture/CaptureString.h"
#include "datamodel/capture/TestParams.h"
#include "datamodel/capture/persistence/ModelObjects.h"
#include "support/DefaultScriptEngineFactory.h"
#include "support/FakeScriptEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

using namespace Tovik;
using namespace Tovik::AppEngine;
using namespace Tovik::AppEngine::Testing;
using Tovik::Testing::CFakeScriptEngineFactory;
using Tovik::Testing::CFreeParam;

namespace {

// Compared as a whole, so order and wording both count. The script test inserts its extra steps
// into a copy by position, so a change to this list also means checking those positions.
const std::vector<std::string> kStepsWithoutScripts = {
    "Pre-Linking objects (managing dynamic collections)...",
    "Pre-Compiling Collections...",
    "Storing objects information...",
    "Setting up collections count...",
    "Linking objects...",
    "Executing Post Build Commands",
    "Cleaning...",
};

// The build sequence's messages among the info messages (the pass lines left out).
std::vector<std::string> Steps(const CLoaderFixture& f) {
    std::vector<std::string> steps;
    // The first test drops a message with that text anywhere in it; rfind at position 0 can match
    // only at the start, so the second is a prefix test. A new step whose message contains "the
    // model..." would vanish from the result.
    for (const std::string& message : f.Messages(2))
        if (message.find("the model...") == std::string::npos && message.rfind("Skipping", 0) != 0)
            steps.push_back(message);
    return steps;
}

// A "~count " with no "count " before it means the command was deleted without being run. The
// journal is held by reference and written by the destructor too, so it must live until the
// command is deleted.
class CCountCommand : public Core::ICommand {
public:
    explicit CCountCommand(std::string& journal)
        : m_journal(journal) {}
    ~CCountCommand() override { m_journal += "~count "; }
    void Execute() override { m_journal += "count "; }

private:
    std::string& m_journal;
};

// A link target that records what it was given.
struct CSink {
    // Keeps the bare pointer without owning it, so a test may read it only while the parameter
    // exists.
    void SetSource(DataModel::IConstCaptureParam* source) { params.push_back(source); }
    void Connect(const char* name, DataModel::IConstCaptureParam& source) {
        names.push_back(name);
        params.push_back(&source);
    }
    std::vector<DataModel::IConstCaptureParam*> params;
    std::vector<std::string> names;
};

using CParamLink = TConnectCommand<CSink, DataModel::IConstCaptureParam>;

} // namespace

TEST(ModelBuildSequence, ModelWithoutScriptEngineLogsSevenStepsAndIsEnabled) {
    CLoaderFixture f;
    // The last argument is the model that holds this one; null makes this the outermost model.
    CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
    ASSERT_TRUE(factory.ParseModel(f.documents.Write("m.xml", "<MODEL/>").c_str(), true));
    EXPECT_EQ(Steps(f), kStepsWithoutScripts);
    EXPECT_TRUE(f.Messages(0).empty());
    EXPECT_TRUE(f.model.IsEnabled());
}

TEST(ModelBuildSequence, ScriptStepsRunWhenTheModelHasAnEngine) {
    CLoaderFixture f;
    CFakeScriptEngineFactory engines;
    // Makes the compile step fail, which is why the build below returns false although its other
    // steps are carried out.
    engines.script->failingOperations = {"CompileScripts"};
    CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
    factory.SetScriptEngineFactory(&engines);
    ASSERT_NE(factory.GetScriptEngine(), nullptr);
    std::string journal;
    factory.AddCollectionCountCommand(new CCountCommand(journal));
    factory.AddPostBuildCommand(new CJournalCommand("post", journal));

    EXPECT_FALSE(factory.RunBuildSequence());
    std::vector<std::string> expected = kStepsWithoutScripts;
    // The second position counts the line inserted first: after it, index 3 is "Storing objects
    // information...", so inserting at 4 puts the two script steps between that and the
    // collections count, ten steps in all.
    expected.insert(expected.begin() + 2, "Pre-Compiling Script Model...");
    expected.insert(expected.begin() + 4, {"Building Script Model...", "Compiling Scripts..."});
    EXPECT_EQ(Steps(f), expected);
    const auto& calls = engines.script->calls;
    // Only the last three calls are compared, so earlier use of the engine doesn't matter. The
    // failing compilation is still recorded as a call.
    EXPECT_EQ(
        std::vector<std::string>(calls.end() - 3, calls.end()),
        (std::vector<std::string>{"PrepareObjectTypes()", "BuildObjects()", "CompileScripts()"}));
    // A failed compilation leaves the collections at their initial counts; later steps run.
    EXPECT_EQ(journal, "~count post ~post ");
    // A failed step makes the build return false but doesn't keep the model disabled.
    EXPECT_TRUE(f.model.IsEnabled());
}

TEST(ModelBuildSequence, OnlyAnOutermostModelTakesTheProcessWideEngines) {
    CFakeScriptEngineFactory engines;
    CLoaderFixture f;
    // Held in an optional so that the test can end the scope by hand before its checks.
    std::optional<Tovik::Testing::CDefaultAppScriptEngineFactoryScope> defaultEngines(std::in_place,
                                                                                      &engines);
    CSkinModel outer{&f.timers, &f.invoker, nullptr, &f.log};
    CSkinModel nested{&f.timers, &f.invoker, nullptr, &f.log};
    CSkinModelFactory top(&f.log, &f.reader, &f.model, nullptr);
    CSkinModelFactory inner(&f.log, &f.reader, &nested, &outer);
    // With the defaults withdrawn, an engine still found in the model must come from what was
    // taken while the factories were constructed.
    defaultEngines.reset();
    EXPECT_NE(f.model.GetScriptEngine(), nullptr);
    EXPECT_EQ(nested.GetScriptEngine(), nullptr);
    EXPECT_EQ(outer.GetScriptEngine(), nullptr);
}

TEST(ModelBuildSequence, OuterModelReceivesTheObjects) {
    for (const bool preCompileOnly : {false, true}) {
        SCOPED_TRACE(preCompileOnly);
        CFreeParam param(1.0); // outlives both models
        CLoaderFixture f;
        CSkinModel outer{&f.timers, &f.invoker, nullptr, &f.log};
        f.model.AddParam("knob", &param, nullptr, false);
        CSkinModelFactory factory(&f.log, &f.reader, &f.model, &outer);
        // A nested model's factory works on the outer model's dictionary itself, so identifiers in
        // its link commands are looked up there.
        EXPECT_EQ(&factory.GetObjects(), &outer.GetObjects());
        factory.SetPreCompileOnly(preCompileOnly);
        Tovik::Testing::CTestCollection collection;
        factory.AddPendingCollection(&collection);
        factory.MarkPersistent("knob");
        // The identifier is exposed before the build has run; the checks below show the object
        // among the exports only after a full build.
        outer.GetExportList()->Expose("knob");
        std::string journal;
        factory.AddLinkCommand(new CJournalCommand("link", journal));
        factory.AddPostBuildCommand(new CJournalCommand("post", journal));

        EXPECT_TRUE(factory.RunBuildSequence());
        EXPECT_NE(outer.GetObjects().GetObject("knob"), nullptr);
        const auto steps = Steps(f);
        const bool preCompiled =
            std::find(steps.begin(), steps.end(), "Pre-Compiling Collections...") != steps.end();
        EXPECT_EQ(preCompiled, preCompileOnly);
        // The collections of a nested model are pre-compiled by the model that holds it.
        EXPECT_EQ(collection.preCompiles, preCompileOnly ? 1 : 0);
        // Stored and enabled only by a full build; links and post-build commands run always.
        EXPECT_EQ(outer.GetPersistentObjects().GetObject("knob") != nullptr, !preCompileOnly);
        EXPECT_EQ(outer.GetExportedObjects().GetObject("knob") != nullptr, !preCompileOnly);
        EXPECT_EQ(f.model.IsEnabled(), !preCompileOnly);
        // Building the nested model leaves the outer one's enabled state alone.
        EXPECT_FALSE(outer.IsEnabled());
        EXPECT_EQ(journal, "link ~link post ~post ");
    }
}

TEST(ModelBuildSequence, FailedLinkLetsEveryLaterCommandRun) {
    CFreeParam param(0.5);
    CLoaderFixture f;
    f.model.AddParam("p", &param, nullptr, false);
    f.model.AddString("s", new DataModel::Objects::CCaptureString("text"), nullptr, true);
    CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
    CSink sink;
    std::string journal;
    // A handler of the test's own that queues one link per element, as element handlers do.
    f.reader.handlers["TEST_LINK"] = [&](const Containers::IConstNamedAttributes& attributes) {
        // The last argument says whether a missing object is an error: weak='true' passes false,
        // so 'gone' is skipped without a message.
        factory.AddLinkCommand(new CParamLink(factory.GetObjects(), &sink, &CSink::SetSource,
                                              attributes.GetAttribute("from"),
                                              !attributes.IsAttributeTrue("weak")));
        return true;
    };
    factory.AddPostBuildCommand(new CJournalCommand("post", journal));
    const std::string path = f.documents.Write(
        "m.xml", "<MODEL><TEST_LINK from='s'/><TEST_LINK from='missing'/>"
                 "<TEST_LINK from='gone' weak='true'/><TEST_LINK from='p'/></MODEL>");

    EXPECT_FALSE(factory.ParseModel(path.c_str(), false));
    // Of the four links, 's' fails on its type and 'missing' on its absence, in document order.
    // The one closing error covers both, and the build still reaches 'p'.
    EXPECT_EQ(f.Messages(0), (std::vector<std::string>{
                                 "s: Unknown read only parameter identifier (wrong object type).",
                                 "missing: Unknown identifier (object does not exist).",
                                 "Fatal error: model parsing failed"}));
    // Stops the test here if nothing was connected, since the next line reads the first element.
    ASSERT_EQ(sink.params.size(), 1u);
    EXPECT_EQ(sink.params[0]->GetValue(), 0.5);
    EXPECT_EQ(journal, "post ~post ");
    EXPECT_TRUE(f.model.IsEnabled());
}

TEST(ModelBuildSequence, ConnectCommandsPassTheAliasOrTheIdentifier) {
    CFreeParam param(0.25);
    CLoaderFixture f;
    f.model.AddParam("p", &param, nullptr, false);
    CSink sink;
    using CNamedLink = TConnectByRefWithIdCommand<CSink, DataModel::IConstCaptureParam>;
    // The commands are temporaries run directly, with no factory or queue, so each result is that
    // of a single link.
    EXPECT_TRUE(CNamedLink(f.model.GetObjects(), &sink, &CSink::Connect, "p", "x").Execute());
    EXPECT_TRUE(CNamedLink(f.model.GetObjects(), &sink, &CSink::Connect, "p", nullptr).Execute());
    EXPECT_FALSE(CNamedLink(f.model.GetObjects(), &sink, &CSink::Connect, "q", "x").Execute());
    // The alias "x" is passed when given, and a null alias falls back to the identifier "p". The
    // missing "q" never reaches the sink, so it adds no name.
    EXPECT_EQ(sink.names, (std::vector<std::string>{"x", "p"}));
    EXPECT_EQ(f.Messages(0),
              std::vector<std::string>{"q: Unknown identifier (object does not exist)."});
}

TEST(ModelBuildSequence, EachCommandRunsOnceEvenWhenABuildReenters) {
    CLoaderFixture f;
    CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
    std::string journal;
    // The false makes this command report failure when run; link2 must run all the same.
    factory.AddLinkCommand(new CJournalCommand("link1", journal, false));
    factory.AddLinkCommand(new CJournalCommand("link2", journal));
    // A post-build command that runs the loader again (as a script started by it could).
    factory.AddPostBuildCommand(new CJournalCommand("post", journal, true, [&] {
        factory.AddPostBuildCommand(new CJournalCommand("inner", journal));
        // The inner build succeeds because the failed link1 was already used up by the outer one,
        // and it doesn't run "post" again although that command is still executing.
        EXPECT_TRUE(factory.RunBuildSequence());
    }));
    EXPECT_FALSE(factory.RunBuildSequence());
    // Both links run before either is deleted, so a queue is released as a whole after its step.
    // "~post" comes last because the outer build is still running that command while the inner one
    // finishes.
    EXPECT_EQ(journal, "link1 link2 ~link1 ~link2 post inner ~inner ~post ");
}

TEST(ModelBuildSequence, CollectionCountsWaitForASuccessfulPreLink) {
    for (const bool preLinkFails : {false, true}) {
        CLoaderFixture f;
        CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
        std::string journal;
        factory.AddPreLinkCommand(new CJournalCommand("prelink", journal, !preLinkFails));
        factory.AddCollectionCountCommand(new CCountCommand(journal));
        // A failed link comes too late to change the counts.
        factory.AddLinkCommand(new CJournalCommand("link", journal, false));
        // False in both rounds, since the link fails in each; only the journal tells the two cases
        // apart.
        EXPECT_FALSE(factory.RunBuildSequence());
        EXPECT_EQ(journal, preLinkFails ? "prelink ~prelink ~count link ~link "
                                        : "prelink ~prelink count ~count link ~link ");
    }
}

TEST(ModelBuildSequence, CommandsOfALoadThatNeverBuiltAreDeletedUnrun) {
    // Declared outside both blocks because commands write to it while the factories are being
    // destroyed.
    std::string journal;
    auto queue = [&journal](CSkinModelFactory& factory) {
        factory.AddPreLinkCommand(new CJournalCommand("prelink", journal));
        factory.AddCollectionCountCommand(new CCountCommand(journal));
        factory.AddLinkCommand(new CJournalCommand("link", journal));
        factory.AddPostBuildCommand(new CJournalCommand("post", journal));
    };
    {
        // Destroyed between the two passes.
        CLoaderFixture f;
        // Held by pointer so that it can be destroyed while the fixture lives on and its model can
        // still be checked.
        auto factory = std::make_unique<CSkinModelFactory>(&f.log, &f.reader, &f.model, nullptr);
        // Runs the first pass alone, so no build has used up the commands queued next.
        ASSERT_TRUE(factory->PreParseModel(f.documents.Write("m.xml", "<MODEL/>").c_str()));
        queue(*factory);
        factory.reset();
        EXPECT_EQ(journal, "~prelink ~count ~link ~post ");
        EXPECT_FALSE(f.model.IsEnabled());
    }
    journal.clear();
    {
        // A load whose pre-parse fails.
        CLoaderFixture f;
        CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
        queue(factory);
        // The unclosed element makes the first pass fail, so the build is never reached.
        EXPECT_FALSE(factory.ParseModel(f.documents.Write("m.xml", "<MODEL>").c_str(), true));
        // The factory is still alive here, so it was the failed load that deleted the commands,
        // not the destructor as in the first block.
        EXPECT_EQ(journal, "~prelink ~count ~link ~post ");
    }
}
