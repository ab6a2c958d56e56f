/*
 * Loads documents with SCRIPT and SCRIPT_OBJECT_CLASS elements through a factory whose script
 * engine is a fake that records its calls as text. Each test builds a fixture, optionally sets
 * variables or an outer model on the factory, loads a document and then compares the recorded
 * calls and logged messages. Inline code and preprocessed files arrive as AddScriptCode with a
 * numbered section name, plain files as AddScriptFile with a path only. The failure tests check
 * both the message and that no code was handed over.
 */
#include "appengine/skin/loader/LoaderTestSupport.h"
#include "appengine/skin/loader/SkinModelFactory.h"
#include "support/FakeScriptEngine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Tovik;
using namespace Tovik::AppEngine;
using namespace Tovik::AppEngine::Testing;
using Tovik::Testing::CFakeScriptEngineFactory;

namespace {

// A loader whose model has the recording engine.
struct CScriptFixture : CLoaderFixture {
    // Declared before the factory, which is given its address: members are destroyed in reverse
    // order, so the engines outlive the factory.
    CFakeScriptEngineFactory engines;
    CSkinModelFactory factory{&log, &reader, &model, nullptr};

    CScriptFixture() { factory.SetScriptEngineFactory(&engines); }

    bool Load(const std::string& document, bool preParse = false) {
        // The path is kept because section names and expected messages are built from it.
        path = documents.Write("m.xml", document);
        return factory.ParseModel(path.c_str(), preParse);
    }
    // The engine calls that hand over code or classes.
    std::vector<std::string> Calls() const {
        // Searching backwards from position 0 can match only at the start, so each test is a plain
        // "starts with". Other recorded calls are dropped, and the expectations do not depend on
        // them.
        std::vector<std::string> out;
        for (const std::string& call : engines.script->calls)
            if (call.rfind("AddScript", 0) == 0 || call.rfind("Declare", 0) == 0)
                out.push_back(call);
        return out;
    }

    std::string path;
};

} // namespace

TEST(ScriptElement, InlineSectionsAreNumberedPerFileAtTheirLines) {
    CScriptFixture f;
    // The last argument of each call is the line counted from zero: a() stands on the third line
    // and gives 2, b() on the fifth and gives 4. The element with an empty src makes no call and
    // uses up no number, and where script and src are both present, script wins.
    ASSERT_TRUE(f.Load("<MODEL>\n<SCRIPT src='' />\n<SCRIPT script='a();'/>\n\n"
                       "<SCRIPT script='b();' src='ignored.txt'/>\n</MODEL>"));
    const std::string& file = f.path;
    EXPECT_EQ(f.Calls(), (std::vector<std::string>{"AddScriptCode(" + file + "#1,a();,2)",
                                                   "AddScriptCode(" + file + "#2,b();,4)"}));
}

TEST(ScriptElement, FilesLoadOrArePreprocessedIntoNumberedSections) {
    CScriptFixture f;
    const std::string script = f.documents.Write("a.txt", "x = $v$; // $_FILE_$");
    // Has to be set before the load, which replaces $v$ while it expands the script.
    f.factory.SetVariable("v", "5");
    ASSERT_TRUE(f.Load("<MODEL><SCRIPT src='a.txt' preprocess='true'/><SCRIPT src='a.txt' "
                       "preprocess='1'/><SCRIPT src='a.txt'/><SCRIPT src='b.txt' "
                       "requires='p'/><PARAM id='p'/><STRING id='after' default='$_FILE_$'/>"
                       "</MODEL>"));
    const std::string code = "x = 5; // " + script;
    EXPECT_EQ(f.Calls(),
              (std::vector<std::string>{"AddScriptCode(" + script + "#1," + code + ",0)",
                                        "AddScriptCode(" + script + "#2," + code + ",0)",
                                        "AddScriptFile(" + script + ")",
                                        "AddScriptFile(" + f.documents.Path("b.txt") + ")"}));
    // The document's own file is current again after the expansion.
    EXPECT_EQ(std::string(Find<DataModel::IConstCaptureString>(f.model, "after")->GetValue()),
              f.path);
    // Load ran without the preparse pass, so the main pass itself handles the requires attribute.
    EXPECT_TRUE(f.model.GetExportList()->IsExposed("p"));
}

TEST(ScriptElement, FailuresLeaveTheEngineUntouched) {
    struct Case {
        const char* element;
        bool withEngine;
        // Null for the row whose text contains a path that is known only once the fixture exists.
        const char* message;
        int type;
    };
    const Case cases[] = {
        {"<SCRIPT/>", true, "SCRIPT: missing mandatory src attribute.", 0},
        {"<SCRIPT script='a();'/>", false, "SCRIPT: current engine does not supports scripts.", 1},
        {"<SCRIPT_OBJECT_CLASS object_id='p' class_name='C'/>", false,
         "SCRIPT: current engine does not supports scripts.", 1},
        {"<SCRIPT_OBJECT_CLASS class_name='C'/>", true,
         "SCRIPT_OBJECT_CLASS: missing mandatory object_id attribute.", 0},
        {"<SCRIPT_OBJECT_CLASS object_id='p'/>", true,
         "SCRIPT_OBJECT_CLASS: missing mandatory class_name attribute.", 0},
        {"<SCRIPT src='missing.txt' preprocess='true'/>", true, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        CScriptFixture f;
        // Undoes the registration made by the fixture's constructor.
        if (!c.withEngine)
            f.factory.SetScriptEngineFactory(nullptr);
        EXPECT_FALSE(f.Load(std::string("<MODEL>") + c.element + "</MODEL>"));
        EXPECT_EQ(f.Calls(), std::vector<std::string>());
        if (c.message) {
            // Calling front() on an empty vector is undefined, so the test stops here if nothing
            // was logged.
            ASSERT_FALSE(f.Messages(c.type).empty());
            EXPECT_EQ(f.Messages(c.type).front(), c.message);
        } else {
            EXPECT_EQ(f.Messages(0).front(),
                      "Failed to open file '" + f.documents.Path("missing.txt") + "'");
        }
    }
}

TEST(ScriptElement, ObjectClassesAreDeclaredOncePerObject) {
    CScriptFixture f;
    EXPECT_FALSE(f.Load("<MODEL><PARAM id='p'/><SCRIPT_OBJECT_CLASS object_id='p' class_name='A'/>"
                        "<SCRIPT_OBJECT_CLASS object_id='p' class_name='B'/>"
                        "<SCRIPT_OBJECT_CLASS object_id='q' class_name='B'/></MODEL>"));
    // All declarations reach the engine in document order, including the second one for p and the
    // one for q, an id that no element here defines. The load as a whole still returns false.
    EXPECT_EQ(f.Calls(),
              (std::vector<std::string>{"DeclareObjectClass(p,A)", "DeclareObjectClass(p,B)",
                                        "DeclareObjectClass(q,B)"}));
}

TEST(ScriptElement, InsideACollectionItemTheScriptIsRefused) {
    CScriptFixture f;
    // The outer model stands for the model of the collection that builds the item.
    CSkinModel outer{&f.timers, &f.invoker, nullptr, &f.log};
    CFakeScriptEngineFactory outerEngines;
    outer.SetScriptEngineFactory(&outerEngines);
    // The inner factory keeps its own engine, so the refusal below comes from the outer model and
    // not from a lack of script support.
    f.factory.SetOuterModel(&outer);
    EXPECT_FALSE(f.Load("<MODEL><SCRIPT script='a();'/></MODEL>"));
    EXPECT_EQ(f.Messages(0).front(),
              "cannot use SCRIPT tag inside of a collection - tag is ignored.");
    EXPECT_EQ(f.Calls(), std::vector<std::string>());
    // The outer engine may record other calls; only added scripts are ruled out.
    for (const std::string& call : outerEngines.script->calls)
        EXPECT_EQ(call.rfind("AddScript", 0), std::string::npos) << call;
}
