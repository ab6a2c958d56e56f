/*
 * Checks the model factory: how variables and built-in folders reach the reader, which passes a
 * load runs, who owns registered action factories, and how the static helpers treat odd input.
 * Most tests load a small document through a fixture, then look at the elements recorded by its
 * reader, the messages in its log or the model's object filter. Both records grow across passes
 * and loads, so tests clear them where only the next step should count.
 */
#include "appengine/skin/loader/SkinModelFactory.h"

#include "appengine/skin/loader/LoaderTestSupport.h"
#include "appengine/skin/loader/ModelTags.h"
#include "core/files/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

using namespace Tovik;
using namespace Tovik::AppEngine;
using namespace Tovik::AppEngine::Testing;

namespace {

const char* const kEmptyModel = "<MODEL/>";

std::string ValueSeen(const std::vector<std::string>& seen, const std::string& element) {
    for (const std::string& line : seen)
        if (line.rfind(element + " ", 0) == 0)
            return line.substr(line.find('=') + 1);
    return "<none>";
}

// Counts its own deletions; clones count too.
class CCountedActionFactory : public ICustomActionFactory {
public:
    explicit CCountedActionFactory(int& deleted)
        : m_deleted(deleted) {}
    ~CCountedActionFactory() override { ++m_deleted; }
    // The clone shares the counter, so deleting it raises the same number as deleting the
    // original.
    ICustomActionFactory* Clone() const override { return new CCountedActionFactory(m_deleted); }
    // Returns the previous log. The member needs this-> because the parameter hides it.
    Core::IMessageLog* SetMessageLog(Core::IMessageLog* log) override {
        return std::exchange(this->log, log);
    }
    ICustomAction* CreateAction(const Containers::IConstNamedAttributes&) override {
        return nullptr;
    }
    Core::IMessageLog* log = nullptr;

private:
    int& m_deleted;
};

} // namespace

TEST(SkinModelFactory, LoaderVariablesReachEveryPass) {
    CLoaderFixture f;
    f.reader.SetVariable("from_reader", "kept");
    // This value must lose: the factory's own version replaces it, while from_reader, a name the
    // factory does not define, survives.
    f.reader.SetVariable("_TIML_VERSION_", "1.0");
    CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
    const std::string path =
        f.documents.Write("model.xml", "<MODEL><MAX v='$_PARAM_MAX_$'/><INT v='$_PARAM_MAX_INT_$'/>"
                                       "<VERSION v='$_TIML_VERSION_$'/><READER v='$from_reader$'/>"
                                       "<LATE v='$late$'/></MODEL>");

    ASSERT_TRUE(factory.ParseModel(path.c_str(), true));
    const std::string max = ValueSeen(f.reader.seen, "MAX");
    // The largest double has 309 digits before the point; with the point and six decimals that
    // makes 316 characters.
    EXPECT_EQ(max.size(), 316u);
    EXPECT_EQ(max.rfind("17976931348623157081", 0), 0u);
    EXPECT_EQ(max.substr(max.size() - 7), ".000000");
    // This is 2 to the power 53, up to which a double holds every integer exactly.
    EXPECT_EQ(ValueSeen(f.reader.seen, "INT"), "9007199254740992");
    EXPECT_EQ(ValueSeen(f.reader.seen, "VERSION"), "2.7.4");
    EXPECT_EQ(ValueSeen(f.reader.seen, "READER"), "kept");
    // An undefined variable is not replaced by an empty text; its reference stays as written.
    EXPECT_EQ(ValueSeen(f.reader.seen, "LATE"), "$late$");

    // Set between two loads: the next load sees it; set on the reader only: lost at the pass.
    factory.SetVariable("late", "now");
    f.reader.SetVariable("from_reader", "changed");
    // Needed because ValueSeen returns the first match, which would otherwise still be the line
    // from the earlier load.
    f.reader.seen.clear();
    ASSERT_TRUE(factory.ParseModel(path.c_str(), true));
    EXPECT_EQ(ValueSeen(f.reader.seen, "LATE"), "now");
    EXPECT_EQ(ValueSeen(f.reader.seen, "READER"), "kept");
    EXPECT_EQ(ValueSeen(f.reader.seen, "VERSION"), "2.7.4");
}

// The built-in folders follow the environment from one load to the next, while the two passes
// of one load read the same (what the pre-parse required is what the build pass makes).
TEST(SkinModelFactory, EachLoadAsksForTheBuiltInFoldersOnce) {
    CLoaderFixture f;
    CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
    const std::string path =
        f.documents.Write("folders.xml", "<MODEL><PROGRAMS v='$_PROGRAM_FILES_PATH_$'/></MODEL>");
    // Returns one value for each pass since the last call and empties the record, so the number of
    // values also tells how many passes ran.
    const auto takeSeen = [&f] {
        std::vector<std::string> values;
        for (const std::string& line : f.reader.seen)
            if (line.rfind("PROGRAMS ", 0) == 0)
                values.push_back(line.substr(line.find('=') + 1));
        f.reader.seen.clear();
        return values;
    };
    using Values = std::vector<std::string>;
    const std::string first = f.documents.Path("first");
    const std::string second = f.documents.Path("second");
    const std::string third = f.documents.Path("third");

    Tests::CScopedEnvironment programs("TOVIK_PROGRAMS_FOLDER", first.c_str());
    ASSERT_TRUE(factory.PreParseModel(path.c_str()));
    // The change falls between the two passes of one load. The build pass must still see the first
    // folder, hence two equal values below.
    setenv("TOVIK_PROGRAMS_FOLDER", second.c_str(), 1);
    ASSERT_TRUE(factory.ParseModel(path.c_str(), true));
    EXPECT_EQ(takeSeen(), (Values{first, first}));

    // The next loads ask again, pre-parsed or not.
    ASSERT_TRUE(factory.ParseModel(path.c_str(), true));
    // The folder was changed during the previous load and shows up only now, in both passes.
    EXPECT_EQ(takeSeen(), (Values{second, second}));
    setenv("TOVIK_PROGRAMS_FOLDER", third.c_str(), 1);
    ASSERT_TRUE(factory.ParseModel(path.c_str(), false));
    // Without a pre-parse there is one pass, so one value.
    EXPECT_EQ(takeSeen(), (Values{third}));
}

TEST(SkinModelFactory, ParseModelPassesFollowThePreParsedFlag) {
    {
        // No pre-parse asked for: everything counts as required.
        CLoaderFixture f;
        CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
        // The filter exposes nothing until a load says what is required; this is the state the
        // direct build must change.
        EXPECT_FALSE(f.model.GetObjectFilter()->IsExposed("anything"));
        ASSERT_TRUE(factory.ParseModel(f.documents.Write("m.xml", kEmptyModel).c_str(), false));
        EXPECT_TRUE(f.model.GetObjectFilter()->IsExposed("anything"));
        EXPECT_TRUE(f.Messages(2).front() == "Parsing the model...");
    }
    {
        // A pre-parse done by the caller is not repeated, and the build clears the flag.
        CLoaderFixture f;
        CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
        const std::string path = f.documents.Write("m.xml", kEmptyModel);
        ASSERT_TRUE(factory.PreParseModel(path.c_str()));
        EXPECT_TRUE(factory.IsPreParsed());
        ASSERT_TRUE(factory.ParseModel(path.c_str(), true));
        // With the flag cleared, the next load has to pre-parse again rather than rely on the
        // result of this one.
        EXPECT_FALSE(factory.IsPreParsed());
        const auto info = f.Messages(2);
        EXPECT_EQ(std::count(info.begin(), info.end(), "Pre-Parsing the model..."), 1);
        // After a pre-parse only the names found to be required are exposed, and an empty model
        // requires none.
        EXPECT_FALSE(f.model.GetObjectFilter()->IsExposed("anything"));
    }
    {
        // A failed pre-parse stops the load before the build pass.
        CLoaderFixture f;
        CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
        const std::string path = f.documents.Write("m.xml", "<NOT_A_MODEL/>");
        EXPECT_FALSE(factory.ParseModel(path.c_str(), true));
        EXPECT_EQ(f.Messages(0).back(), "Fatal error: model parsing failed");
        const auto info = f.Messages(2);
        EXPECT_EQ(std::count(info.begin(), info.end(), "Parsing the model..."), 0);
        // The model must not be left running after a load that never reached the build.
        EXPECT_FALSE(f.model.IsEnabled());
    }
}

TEST(SkinModelFactory, UnknownTagsAreReportedOnlyInTheBuildPass) {
    CLoaderFixture f;
    CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
    // Tags are case-sensitive: "Param" is not the known PARAM.
    const std::string path = f.documents.Write("m.xml", "<MODEL><Param id='p'/></MODEL>");
    ASSERT_TRUE(factory.PreParseModel(path.c_str()));
    // Comparing the whole list shows that the pre-parse logged nothing of this type about the tag.
    EXPECT_EQ(f.Messages(2), std::vector<std::string>{"Pre-Parsing the model..."});
    f.log.messages.clear();
    ASSERT_TRUE(factory.ParseModel(path.c_str(), true));
    const auto info = f.Messages(2);
    EXPECT_NE(std::find(info.begin(), info.end(), "Skipping 'Param': unknown tag"), info.end());
}

TEST(SkinModelFactory, RegisteringTwiceKeepsOneHandlerPerTag) {
    CLoaderFixture f;
    CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
    factory.RegisterBuildHandlers();
    factory.RegisterBuildHandlers();
    factory.ApplyVariablesToReader();
    // Parses through the reader directly, so the handlers at work are the ones registered above. A
    // handler kept twice for MODEL would log "Cleaning..." twice.
    ASSERT_TRUE(f.reader.ParseText(kEmptyModel));
    const auto info = f.Messages(2);
    EXPECT_EQ(std::count(info.begin(), info.end(), "Cleaning..."), 1);
}

// Code addresses the table by position, so an entry inserted or removed in the middle shifts all
// later ones. The plain numbers pin positions spread along the table to catch this.
TEST(SkinModelFactory, TagTableIndices) {
    EXPECT_STREQ(kModelTags[kModelElement], "MODEL");
    EXPECT_STREQ(kModelTags[kSurfaceValueParamElement], "SURFACE_VALUE_PARAM");
    EXPECT_STREQ(kModelTags[39], "true");
    EXPECT_STREQ(kModelTags[97], "duration_ms");
    EXPECT_STREQ(kModelTags[110], "script");
    EXPECT_STREQ(kModelTags[kTimlVersionTag], "2.7.4");
}

TEST(SkinModelFactory, ActionFactoryNamesAreUniqueAndNonEmpty) {
    CLoaderFixture f;
    // Declared outside the block because the factories destroyed at its end still write to it.
    int deleted = 0;
    {
        CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
        auto* first = new CCountedActionFactory(deleted);
        EXPECT_TRUE(factory.AddCustomActionFactory("Play", first, true));
        // Registration also connects the action factory to the loader's log.
        EXPECT_EQ(first->log, &f.log);
        EXPECT_FALSE(factory.AddCustomActionFactory("", new CCountedActionFactory(deleted), true));
        // Ownership passes even when registration is refused: the empty name and the duplicate
        // each cost one deletion, so the count is 2 while first lives on.
        EXPECT_FALSE(
            factory.AddCustomActionFactory("Play", new CCountedActionFactory(deleted), true));
        EXPECT_EQ(deleted, 2);
        CCountedActionFactory borrowed(deleted);
        // A borrowed factory is not deleted on refusal, and must not be, since it lives on the
        // stack.
        EXPECT_FALSE(factory.AddModelActionFactory("", &borrowed, false));
        EXPECT_TRUE(factory.AddModelActionFactory("Stop", &borrowed, false));
        EXPECT_EQ(deleted, 2);
        EXPECT_EQ(factory.GetCustomActionFactories().Find("Play")->GetAppModel(), &factory);

        // A nested loader gets clones (owned) or the same factories (borrowed).
        CCustomActionFactoriesMap copies(factory.GetCustomActionFactories());
        EXPECT_NE(copies.Find("Play")->GetFactory(), first);
        // A clone starts without a link to a loader; the original has one to the factory it was
        // registered with.
        EXPECT_EQ(copies.Find("Play")->GetAppModel(), nullptr);
        CLoaderFixture g;
        CSkinModelFactory nested(&g.log, &g.reader, &g.model, nullptr);
        // Unlike the copy above, this passes on the original pointer, so both loaders now refer to
        // the same object.
        factory.GetCustomActionFactories().RegisterInto(nested);
        EXPECT_EQ(nested.GetCustomActionFactories().Find("Play")->GetFactory(), first);

        EXPECT_TRUE(factory.RemoveCustomActionFactory("Play"));
        EXPECT_FALSE(factory.RemoveCustomActionFactory("Play"));
        // Removal deletes the owned original at once, 2 becoming 3, and the failed second removal
        // changes nothing.
        EXPECT_EQ(deleted, 3);
    }
    EXPECT_EQ(deleted, 5); // the clone and the test's own borrowed one
}

TEST(SkinModelFactory, ReadLinkIdsNamesTheMissingEnd) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> attributes;
        const char* message;
    };
    // With both ends absent the message names "to", so that end is tested first. An empty "from"
    // counts as missing. The text itself starts with a colon, after the "0:" that the log puts
    // before it.
    const Case cases[] = {
        {{}, "0:: invalid link, missing to attribute."},
        {{{"from", "a"}}, "0:: invalid link, missing to attribute."},
        {{{"to", "b"}}, "0:: invalid link, missing from attribute."},
        {{{"from", ""}, {"to", "b"}}, "0:: invalid link, missing from attribute."},
    };
    CLoaderFixture f;
    CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
    for (const Case& c : cases) {
        // The whole log is compared below, so messages of the previous case must go first.
        f.log.messages.clear();
        const char* from = nullptr;
        const char* to = nullptr;
        Containers::CNamedAttributes attributes;
        for (const auto& [name, value] : c.attributes)
            attributes.SetAttribute(name, value);
        EXPECT_FALSE(factory.ReadLinkIds(attributes, from, to));
        EXPECT_EQ(f.log.messages, std::vector<std::string>{c.message});
    }
    Containers::CNamedAttributes both = MakeAttributes({{"from", "a"}, {"to", "b"}});
    const char* from = nullptr;
    const char* to = nullptr;
    EXPECT_TRUE(factory.ReadLinkIds(both, from, to));
    EXPECT_STREQ(from, "a");
    EXPECT_STREQ(to, "b");
    f.log.messages.clear();
    EXPECT_FALSE(factory.ReadConnectionIds(MakeAttributes({{"id1", "a"}}), from, to));
    EXPECT_EQ(f.log.messages,
              std::vector<std::string>{"0:: invalid connection, missing id2 attribute."});
}

TEST(SkinModelFactory, AttributeHelpers) {
    // "mux_function" is case-sensitive: an unknown text gives the mean.
    EXPECT_EQ(CSkinModelFactory::GetMuxFunction(MakeAttributes({{"mux_function", "MAX"}})),
              DataModel::Objects::GetParamMuxFunction("mean"));
    EXPECT_NE(CSkinModelFactory::GetMuxFunction(MakeAttributes({{"mux_function", "max"}})),
              DataModel::Objects::GetParamMuxFunction("mean"));

    // With no attributes the default is 3, that is 1 + 2. In the next check the variables are
    // switched off and the other two on, so 2 drops out and 4 and 8 join, giving 13. Both "1" and
    // "true" count as on.
    EXPECT_EQ(CSkinModelFactory::ReadImportFlags(MakeAttributes({})), 3);
    EXPECT_EQ(
        CSkinModelFactory::ReadImportFlags(MakeAttributes(
            {{"import_variables", "0"}, {"import_defines", "1"}, {"import_templates", "true"}})),
        1 + 4 + 8);

    // A lone quote is both first and last character, so comparing the ends is not enough: the text
    // needs at least two characters. Null is allowed and is not a literal.
    for (const auto& [text, quoted] : std::vector<std::pair<const char*, bool>>{
             {"'a'", true}, {"''", true}, {"'", false}, {"a'", false}, {nullptr, false}})
        EXPECT_EQ(CSkinModelFactory::IsQuotedLiteral(text), quoted) << (text ? text : "null");

    CLoaderFixture f;
    CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
    // The empty item between the separators must neither end the list nor spoil its neighbours.
    factory.AddRequiredObjects("a;;b");
    EXPECT_TRUE(f.model.GetObjectFilter()->IsExposed("a"));
    EXPECT_TRUE(f.model.GetObjectFilter()->IsExposed("b"));
}

TEST(SkinModelFactory, ReadFileTextReadsOnlyBoundedRegularFiles) {
    CDocuments documents;
    CTextLog log;
    std::unique_ptr<char[]> text;

    ASSERT_TRUE(CSkinModelFactory::ReadFileText(documents.Write("a.as", "void f() {}").c_str(),
                                                text, &log));
    EXPECT_STREQ(text.get(), "void f() {}");
    ASSERT_TRUE(
        CSkinModelFactory::ReadFileText(documents.Write("empty.as", "").c_str(), text, &log));
    // An empty file is a success with a null text, and the text of the previous read is gone.
    // Callers must therefore judge by the return value, not by the pointer.
    EXPECT_EQ(text, nullptr);
    EXPECT_TRUE(log.messages.empty());

    const std::string missing = documents.Path("missing.as");
    const std::string fifo = documents.Path("pipe.as");
    // Opening a pipe for reading normally waits for a writer, and none comes here, so a plain
    // blocking open would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = documents.Write("huge.as", "");
    // Extends the file to one byte over the limit without writing its contents.
    ASSERT_EQ(::truncate(huge.c_str(), CSkinModelFactory::kMaxFileTextBytes + 1), 0);
    // The oversized file has a different message from the others: it opens, and is then refused
    // for its size. The device would deliver bytes without end, so it has to be turned away by its
    // kind.
    for (const auto& [path, message] : std::vector<std::pair<std::string, std::string>>{
             {missing, "0:Failed to open file '" + missing + "'"},
             {fifo, "0:Failed to open file '" + fifo + "'"},
             {"/dev/zero", "0:Failed to open file '/dev/zero'"},
             {huge, "0:Failed to load file '" + huge + "'"}}) {
        log.messages.clear();
        EXPECT_FALSE(CSkinModelFactory::ReadFileText(path.c_str(), text, &log));
        EXPECT_EQ(log.messages, std::vector<std::string>{message});
        EXPECT_EQ(text, nullptr);
    }
}
