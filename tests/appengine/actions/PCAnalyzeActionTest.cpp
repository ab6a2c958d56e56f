// PCAnalyze through its factory: reading parameter values from files, the analysis stored in
// the property, the published results, the collections, and files that must be dropped.

#include "PCATestSupport.h"

#include "appengine/actions/PCAParameterFile.h"
#include "appengine/actions/PCAnalyzeAction.h"
#include "math/geometry/PrincipalComponents.h"
#include "support/Mutation.h"

#include <Eigen/Core>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace Tovik::Testing {
namespace {

using AppEngine::ModelActions::CPCAnalyzeActionFactory;
using AppEngine::ModelActions::CPCAParameterFile;

// The three values land in a root attribute, a nested attribute and a child's attribute, the
// places that "a", "Group/Inner/b" and "C/c" address in Link. They are pasted in unescaped, so a
// quote, '<' or '&' in an argument would spoil the XML.
std::string Preset(const std::string& a, const std::string& b, const std::string& c) {
    return "<Preset a=\"" + a + "\"><Group><Inner b=\"" + b + "\"/></Group><C c=\"" + c +
           "\"/></Preset>";
}

// One results line: name, x and y.
struct SResult {
    std::string name;
    double x = 0;
    double y = 0;
};

// Cuts each line at its first two semicolons, so a name must not contain one. In "kick;0.25;1.0"
// they stand at 4 and 9, and substr(5, 4) gives "0.25". Empty text gives no entries; a field that
// is no number makes std::stod throw, which fails the test.
std::vector<SResult> ParseResults(const std::string& text) {
    std::vector<SResult> results;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        SResult r;
        const auto first = line.find(';');
        const auto second = line.find(';', first + 1);
        r.name = line.substr(0, first);
        r.x = std::stod(line.substr(first + 1, second - first - 1));
        r.y = std::stod(line.substr(second + 1));
        results.push_back(r);
    }
    return results;
}

// Coordinates compared up to the free sign of each eigenvector (x -> 1 - x, y -> 1 - y).
void ExpectCoordinates(const std::vector<SResult>& results,
                       const std::vector<std::pair<double, double>>& expected) {
    // ASSERT leaves just this helper, not the test that called it; here it keeps the code below
    // from reading past a short list. The expected list needs at least one entry, since the first
    // pair decides the flips.
    ASSERT_EQ(results.size(), expected.size());
    // An eigenvector's sign turns a whole axis, so the first entry decides for the rest: with
    // 0.183385 expected and 0.816615 found, flipX is set and 1 - 0.816615 matches again. The first
    // expected pair must stay away from 0.5, where both signs look alike.
    const bool flipX = std::fabs(results[0].x - expected[0].first) > 1e-6;
    const bool flipY = std::fabs(results[0].y - expected[0].second) > 1e-6;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(flipX ? 1 - results[i].x : results[i].x, expected[i].first, 1e-6) << i;
        EXPECT_NEAR(flipY ? 1 - results[i].y : results[i].y, expected[i].second, 1e-6) << i;
    }
}

// Every value the string takes, as its listeners see them.
class CValueRecorder {
public:
    explicit CValueRecorder(DataModel::Objects::CCaptureString& string)
        : m_string(string)
        , m_listener(this, &CValueRecorder::OnChanged) {
        // The event now refers to a command inside this object, so the recorder must be destroyed
        // before the string; its destructor undoes the registration.
        m_string.GetValueChangedEvent().AppendListener(&m_listener);
    }
    ~CValueRecorder() { m_string.GetValueChangedEvent().RemoveListener(&m_listener); }
    // Stores a std::string copy at the moment of the event, so a later change of the string cannot
    // alter what was seen.
    void OnChanged() { values.emplace_back(m_string.GetValue()); }

    std::vector<std::string> values;

private:
    DataModel::Objects::CCaptureString& m_string;
    Core::TCommand<CValueRecorder> m_listener;
};

// Holds the objects that the attributes in Link name. The constructor adds them before a test
// links, because linking resolves identifiers at once and reports unknown ones. The linked action
// is a local of the test body and so is destroyed before the model and the factory.
class PCAnalyzeTest : public ::testing::Test {
protected:
    PCAnalyzeTest() {
        params[0] = model.AddParam("pa");
        params[1] = model.AddParam("pb");
        params[2] = model.AddParam("pc");
        property = model.AddProperty("pca");
        results = model.AddString("results", "");
    }

    SLinkedAction Link(std::initializer_list<std::pair<const char*, const char*>> extra) {
        // Ids and paths pair up by position: pa reads a, pb reads Group/Inner/b, pc reads C/c. A
        // test that shortens the ids has to shorten the paths too, because a file is refused when
        // there are more paths than parameters.
        Containers::CNamedAttributes attributes =
            MakeAttributes({{"property_id", "pca"},
                            {"param_ids", "pa;pb;pc"},
                            {"param_paths", "a;Group/Inner/b;C/c"},
                            {"root_path", folder.Path().c_str()},
                            {"results_string_id", "results"}});
        // Applied after the defaults, so an extra of the same name replaces the default and a new
        // name adds an attribute.
        for (const auto& [name, value] : extra)
            attributes.SetAttribute(name, value);
        return CreateAndLink(factory, attributes, model);
    }

    CTempFolder folder;
    CPCAModelFixture model;
    CPCAnalyzeActionFactory factory;
    DataModel::Objects::CCaptureParam* params[3] = {};
    DataModel::Objects::CCaptureCustomProperty* property = nullptr;
    DataModel::Objects::CCaptureString* results = nullptr;
};

TEST(PCAParameterFile, ReadsEachPathAsAPosition) {
    CTempFolder folder;
    folder.MakeFile("p.xml",
                    "<Root c=\"0.5\" word=\"abc\" lead=\"2x\"><A><B c=\"7.5\"/></A></Root>");
    const std::string file = folder / "p.xml";
    // With the range 0 to 10 and the default 4, a position is value / 10: 7.5 gives 0.75, 0.5
    // gives 0.05, "2x" is read as 2 and gives 0.2, and a missing node gives 4 / 10 = 0.4. The word
    // "abc" counts as 0, not as missing.
    DataModel::Objects::CCaptureParam wide;
    wide.m_info.SetMin(0);
    wide.m_info.SetMax(10);
    wide.m_info.SetDefault(4);
    const struct {
        const char* paths;
        std::vector<double> positions;
        // Fields in the path list, which can outnumber the positions: "c;;A/B/c" has three, but
        // the empty one yields no position. Its last field has index 2 while two parameters are
        // passed, so 7.5 comes back unmapped.
        int fields;
    } cases[] = {
        {"A/B/c", {0.75}, 1},         // nested element, mapped by the range 0..10
        {"c", {0.05}, 1},             // attribute of the root
        {"word", {0.0}, 1},           // not a number
        {"lead", {0.2}, 1},           // a number followed by text
        {"A/X/c", {0.4}, 1},          // missing element: the default of the parameter
        {"A/B/missing", {0.4}, 1},    // missing attribute
        {"c;;A/B/c", {0.05, 7.5}, 3}, // an empty field counts; no parameter at index 2
    };
    for (const auto& c : cases) {
        std::vector<double> positions;
        // Starts at a count that no case expects, so a Read that leaves it untouched is noticed.
        int fields = -1;
        ASSERT_TRUE(
            CPCAParameterFile::Read(file.c_str(), c.paths, {&wide, &wide}, positions, fields))
            << c.paths;
        EXPECT_EQ(positions, c.positions) << c.paths;
        EXPECT_EQ(fields, c.fields) << c.paths;
    }
    // Shared by the three refused reads below, so the last check covers them together: a failed
    // Read must leave no positions behind.
    std::vector<double> positions;
    int fields = 0;
    EXPECT_FALSE(CPCAParameterFile::Read((folder.Path() + "/none.xml").c_str(), "c", {&wide},
                                         positions, fields));
    // The root element is not closed, so the document is malformed although its attribute is
    // complete.
    folder.MakeFile("bad.xml", "<Root c=\"1\">");
    EXPECT_FALSE(CPCAParameterFile::Read((folder.Path() + "/bad.xml").c_str(), "c", {&wide},
                                         positions, fields));
    // A pipe is no regular file: refused at once, never waited on.
    ASSERT_EQ(mkfifo((folder.Path() + "/pipe.xml").c_str(), 0600), 0);
    // Opening a pipe for reading normally blocks until a writer opens it, and there is none here,
    // so a reader without a check of the file type would hang the test.
    EXPECT_FALSE(CPCAParameterFile::Read((folder.Path() + "/pipe.xml").c_str(), "c", {&wide},
                                         positions, fields));
    EXPECT_TRUE(positions.empty());
}

// Six files are written and four must count. They lie at three depths, so the walk has to enter
// subfolders without an attribute asking for it.
TEST_F(PCAnalyzeTest, AnalysesTheFilesFoundBelowTheRootFolder) {
    folder.MakeFile("f0.preset", Preset("0", "0", "0"));
    folder.MakeFile("sub/f1.preset", Preset("0.333333333333333333", "0", "0"));
    folder.MakeFile("sub/deeper/f2.preset", Preset("0", "0.666666666666666667", "0"));
    folder.MakeFile("f3.preset", Preset("0", "0", "1"));
    folder.MakeFile("notes.txt", Preset("1", "1", "1"));  // refused by the wildcards
    folder.MakeFile("broken.preset", "<Preset a=\"1\">"); // no XML document
    auto accuracy = model.AddParam("accuracy");
    SLinkedAction linked = Link({{"wildcards", "*.preset"}, {"accuracy_param_id", "accuracy"}});
    ASSERT_TRUE(linked.linked) << model.LogText();
    linked.action->Execute();

    const auto* value = PCAValueOf(*property);
    // PCAValueOf gives null when the property holds no analysis, so the test has to stop here
    // before the pointer is used.
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->GetModel().GetSamples().rows(), 4);
    // The expected number equals the share of the variance carried by the two leading axes: the
    // squared deviations of the four files sum to 1.166667, the smallest axis holds 0.050072 of
    // it, and 1 - 0.050072 / 1.166667 = 0.957081.
    EXPECT_NEAR(accuracy->GetValue(), 0.957081, 1e-6);

    std::vector<SResult> lines = ParseResults(results->GetValue());
    ASSERT_EQ(lines.size(), 4u) << results->GetValue();
    // The walk order is the file system's: sort by name to compare.
    std::sort(lines.begin(), lines.end(),
              [](const SResult& a, const SResult& b) { return a.name < b.name; });
    // Names come without folder and extension, so sub/deeper/f2.preset is listed as f2. Sorting by
    // them restores f0 to f3, the order of the expected pairs.
    EXPECT_EQ(lines[0].name, "f0");
    // In the expected pairs both axes span 0 to 1: x is 0 at f2 and 1 at f3, y is 0 at f1 and 1 at
    // f2.
    EXPECT_EQ(lines[3].name, "f3");
    // Worked out independently of the action (a Jacobi eigen decomposition).
    ExpectCoordinates(lines, {{0.183385, 0.155478}, {0.159296, 0.0}, {0.0, 1.0}, {1.0, 0.540917}});
}

TEST_F(PCAnalyzeTest, ResultsLineHasTwentyDecimalsAndIdenticalFilesMeet) {
    // Over the six files a runs from 0 to 1 and b from 0 to 0.25. As a spreads more and is
    // uncorrelated with b, the first axis is a itself, and kick keeps x = 0.25. The second axis is
    // b stretched to 0..1, so its 0.25 becomes y = 1.
    folder.MakeFile("a.preset", Preset("0", "0", "0"));
    folder.MakeFile("b.preset", Preset("1", "0", "0"));
    folder.MakeFile("kick.preset", Preset("0.25", "0.25", "0"));
    folder.MakeFile("d.preset", Preset("0.75", "0.25", "0"));
    // Copies on both sides keep the two variables uncorrelated, so the axes stay exact.
    folder.MakeFile("kick copy.preset", Preset("0.25", "0.25", "0"));
    folder.MakeFile("d copy.preset", Preset("0.75", "0.25", "0"));
    SLinkedAction linked = Link({{"param_ids", "pa;pb"}, {"param_paths", "a;Group/Inner/b"}});
    ASSERT_TRUE(linked.linked);
    linked.action->Execute();

    const std::string text = results->GetValue();
    // The semicolon belongs to the search text: without it "kick copy" could be found instead.
    const auto start = text.find("kick;");
    ASSERT_NE(start, std::string::npos) << text;
    // The + 1 takes the newline along, so the comparison covers the line ending too.
    const std::string line = text.substr(start, text.find('\n', start) + 1 - start);
    // Both axes have a free sign, which makes two times two valid lines: x is 0.25 or 0.75, y is 1
    // or 0.
    const char* accepted[] = {"kick;0.25000000000000000000;1.00000000000000000000\n",
                              "kick;0.75000000000000000000;1.00000000000000000000\n",
                              "kick;0.25000000000000000000;0.00000000000000000000\n",
                              "kick;0.75000000000000000000;0.00000000000000000000\n"};
    // The array elements are compared with a std::string, hence by their text and not by pointer.
    EXPECT_TRUE(std::find(std::begin(accepted), std::end(accepted), line) != std::end(accepted))
        << line;

    const std::vector<SResult> lines = ParseResults(text);
    // The name must be in the list, as the iterator is dereferenced without a check.
    const auto find = [&](const char* name) {
        return *std::find_if(lines.begin(), lines.end(),
                             [&](const SResult& r) { return r.name == name; });
    };
    // Exact equality on purpose: equal parameter values must give the very same coordinates, not
    // merely close ones.
    EXPECT_EQ(find("kick").x, find("kick copy").x);
    EXPECT_EQ(find("kick").y, find("kick copy").y);
}

// Three readable files are in place, so the missing analysis can be put down to the failed link
// and not to a lack of input.
TEST_F(PCAnalyzeTest, MisspeltParameterIsReportedAndNothingRuns) {
    folder.MakeFile("a.preset", Preset("0", "0", "0"));
    folder.MakeFile("b.preset", Preset("1", "0", "1"));
    folder.MakeFile("c.preset", Preset("0", "1", "0"));
    SLinkedAction linked = Link({{"param_ids", "pa;pbb;pc"}});
    EXPECT_FALSE(linked.linked);
    EXPECT_EQ(model.LogText(), "pbb: Unknown identifier (object does not exist).\n");
    // Running an action whose link failed must be harmless: the property keeps holding no
    // analysis, whereas a linked run without accepted files stores an empty one.
    linked.action->Execute();
    EXPECT_EQ(PCAValueOf(*property), nullptr);
    EXPECT_STREQ(results->GetValue(), "");
}

// Items with a "name" string and "x" and "y" parameters, as a skin's results collection holds.
class CResultsCollection : public DataModel::ICollection {
public:
    class CItem : public DataModel::ICollectionItem {
    public:
        CItem() {
            DataModel::CDynamicModelObjectFactory factory;
            // Without clipping the parameters keep a coordinate as it is assigned, which the exact
            // comparison with the results text depends on.
            x.m_clipValue = y.m_clipValue = false;
            // The objects are members of the item, so their wrappers must not delete them: false
            // is passed here, while the table made with new is handed over with true.
            m_objects["name"].reset(factory.CreateStringObject(&name, false));
            m_objects["x"].reset(factory.CreateParamObject(&x, false));
            m_objects["y"].reset(factory.CreateParamObject(&y, false));
        }
        void Disconnect() override {}
        Runtime::IDynamicObject* GetObject(const char* member) override {
            auto found = m_objects.find(member);
            return found == m_objects.end() ? nullptr : found->second.get();
        }
        DataModel::Objects::CCaptureString name;
        DataModel::Objects::CCaptureParam x;
        DataModel::Objects::CCaptureParam y;

    private:
        // Declared after the objects it wraps, so the wrappers are destroyed first and do not
        // outlive what they point to.
        std::map<std::string, std::unique_ptr<Runtime::IDynamicObject>> m_objects;
    };

    int GetCount() const override { return static_cast<int>(items.size()); }
    // A negative count is taken as 0 before the cast, which would otherwise turn it into a huge
    // size. Growing leaves null slots that the loop fills; existing items keep their contents and
    // address. Neither event is raised.
    int SetCount(int count) override {
        items.resize(static_cast<std::size_t>(std::max(count, 0)));
        for (auto& item : items)
            if (!item)
                item = std::make_unique<CItem>();
        return GetCount();
    }
    // The collection keeps ownership; a pointer is good until SetCount drops that item.
    DataModel::ICollectionItem* GetItem(int index) const override {
        return index >= 0 && index < GetCount() ? items[static_cast<std::size_t>(index)].get()
                                                : nullptr;
    }
    void Disconnect() override {}
    bool PreCompile() override { return true; }
    Core::TIArgEventProvider<int>& GetCountChangingEvent() const override { return countChanging; }
    Core::IEventProvider& GetChangedEvent() const override { return changed; }
    DataModel::ICaptureParam* GetCountParam() const override { return nullptr; }

    std::vector<std::unique_ptr<CItem>> items;
    // Mutable because the const getters hand out non-const references to the events.
    mutable Core::TArgEventProvider<int> countChanging;
    mutable Core::CEventProvider changed;
};

TEST_F(PCAnalyzeTest, ListedFilesAreReadAndTheListKeepsTheAcceptedOnes) {
    folder.MakeFile("elsewhere/abs.preset", Preset("1", "0", "1"));
    const std::string absolute = folder / "elsewhere/abs.preset";
    folder.MakeFile("a.preset", Preset("0", "0", "0"));
    folder.MakeFile("sub/b.preset", Preset("0", "1", "0"));
    CTestCollection* files = model.AddCollection("files", {"path"});
    files->SetCount(4);
    // One entry each for a path below the root, a file that does not exist, a path with a
    // backslash, and an absolute path.
    const char* listed[] = {"a.preset", "missing.preset", "sub\\b.preset", absolute.c_str()};
    for (int i = 0; i < 4; ++i) {
        Runtime::IDynamicObject* path = files->GetItem(i)->GetObject("path");
        Runtime::QueryInterface<DataModel::ICaptureString>(*path)->SetValue(listed[i]);
    }
    // The model's wrapper takes over the object; the pointer is kept to look into the items after
    // the run.
    auto* table = new CResultsCollection();
    model.objects.AddObject("table", model.factory.CreateCollectionObject(table, true), true);
    auto* current = model.AddString("current", "");
    // Has to listen before Execute, as the string holds just the latest path afterwards.
    CValueRecorder seen(*current);

    SLinkedAction linked = Link({{"io_files_collection_id", "files"},
                                 {"results_collection_id", "table"},
                                 {"current_file_path_string_id", "current"}});
    ASSERT_TRUE(linked.linked) << model.LogText();
    linked.action->Execute();

    // The missing file is gone, the order of the rest is kept, and the backslash was rewritten as
    // a slash.
    EXPECT_EQ(files->Column("path"), "a.preset|sub/b.preset|" + absolute);
    // The string gets the full path of each accepted file, even where the list holds a relative
    // one, and the missing file does not show up.
    EXPECT_EQ(seen.values, (std::vector<std::string>{folder.Path() + "/a.preset",
                                                     folder.Path() + "/sub/b.preset", absolute}));
    ASSERT_EQ(table->GetCount(), 3);
    EXPECT_EQ(std::string(table->items[1]->name.GetValue()), "b");
    const std::vector<SResult> lines = ParseResults(results->GetValue());
    ASSERT_EQ(lines.size(), 3u);
    // The doubles may be compared exactly: with twenty decimals a value of 0.001 or more has at
    // least 17 significant digits, enough for std::stod to return the same double.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(table->items[i]->x.GetValue(), lines[i].x) << i;
        EXPECT_EQ(table->items[i]->y.GetValue(), lines[i].y) << i;
    }
}

// Neither collection exists in this model, yet linking still asks for the members their items
// would need.
TEST_F(PCAnalyzeTest, PreparingTheModelAsksForTheItemMembers) {
    SLinkedAction linked =
        Link({{"io_files_collection_id", "files"}, {"results_collection_id", "table"}});
    EXPECT_TRUE(linked.linked); // the collections are optional
    for (const char* member : {"files[].path", "table[].name", "table[].x", "table[].y"})
        EXPECT_NE(std::find(model.asked.begin(), model.asked.end(), member), model.asked.end())
            << member;
}

TEST_F(PCAnalyzeTest, ScanSurvivesALinkLoopAndCountsEachFileOnce) {
    folder.MakeFile("a.preset", Preset("0", "0", "0"));
    folder.MakeFile("sub/b.preset", Preset("1", "0", "0"));
    folder.MakeFile("sub/c.preset", Preset("0", "1", "0"));
    // The link leads from sub back to the root, so a walk that followed it blindly would find
    // a.preset again as sub/loop/a.preset, and so on without end.
    folder.MakeLink("sub/loop", folder.Path());
    SLinkedAction linked = Link({});
    ASSERT_TRUE(linked.linked);
    linked.action->Execute();
    EXPECT_EQ(ParseResults(results->GetValue()).size(), 3u);
}

TEST_F(PCAnalyzeTest, NoAcceptedFileLeavesAnEmptyAnalysis) {
    folder.MakeFile("a.preset", Preset("0", "0", "0"));
    // Starts at 0.5 so that the 0.0 expected later must have been written by the run.
    auto accuracy = model.AddParam("accuracy", 0, 1, 0.5);
    // More paths than parameters: no file can be accepted.
    SLinkedAction linked =
        Link({{"param_paths", "a;Group/Inner/b;C/c;a"}, {"accuracy_param_id", "accuracy"}});
    ASSERT_TRUE(linked.linked);
    linked.action->Execute();
    const auto* value = PCAValueOf(*property);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->GetModel().GetSamples().rows(), 0);
    EXPECT_EQ(accuracy->GetValue(), 0.0);
    EXPECT_STREQ(results->GetValue(), "");
}

TEST_F(PCAnalyzeTest, MalformedParameterFilesAreDroppedCleanly) {
    const std::string good = Preset("0.5", "0.25", "1");
    CMutator mutator;
    SLinkedAction linked = Link({});
    ASSERT_TRUE(linked.linked);
    // The same linked action runs in each round, so samples left over from an earlier round would
    // push the count above three.
    for (CFuzzBudget budget(300); budget.Next();) {
        folder.MakeFile("a.preset", mutator.MutateRepeatedly(good, 3));
        folder.MakeFile("b.preset", mutator.MutateRepeatedly(good, 3));
        folder.MakeFile("c.preset", Preset("0", "0", "0"));
        linked.action->Execute();
        const auto* value = PCAValueOf(*property);
        ASSERT_NE(value, nullptr);
        // An upper bound is all that can be asked: a mutated file may still parse and count, or be
        // dropped.
        EXPECT_LE(value->GetModel().GetSamples().rows(), 3);
    }
}

} // namespace
} // namespace Tovik::Testing
