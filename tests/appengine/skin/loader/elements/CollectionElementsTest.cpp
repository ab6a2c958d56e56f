/*
 * Loads small skin documents with COLLECTION and FOREACH elements and checks which objects appear
 * in the model as item counts change. A collection records its body and replays it for each index
 * with variables such as $item_id$ filled in, so that "list[1].gain" enters the parent model and
 * leaves it on a shrink. A FOREACH builds its items the same way but takes its count from its
 * source collections. The tests make a fixture first, then a factory over its log, reader and
 * model, so the factory is destroyed before what it uses.
 */
#include "appengine/skin/collections/ForEachSkinCollection.h"
#include "appengine/skin/collections/SkinCollection.h"
#include "appengine/skin/collections/SkinCollectionItemFactory.h"
#include "appengine/skin/loader/LoaderTestSupport.h"
#include "appengine/skin/loader/SkinModelFactory.h"
#include "core/runtime/DynamicObject.h"
#include "datamodel/capture/Collection.h"
#include "datamodel/capture/persistence/ModelState.h"
#include "datamodel/info/ParamInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

using namespace Tovik;
using namespace Tovik::AppEngine;
using namespace Tovik::AppEngine::Testing;

namespace {

// Some callers use the result at once and rely on the load having published the collection even
// when the build failed.
DataModel::ICollection* FindCollection(ISkinModel& model, const char* name) {
    return Find<DataModel::ICollection>(model, name);
}

// The names of the model's objects that begin with prefix, sorted, without their sub-objects
// (a build without pre-parse publishes every one): "list[0].gain" but not "list[0].gain.info".
std::vector<std::string> NamesWithPrefix(ISkinModel& model, const std::string& prefix) {
    std::vector<std::string> names;
    // The caller owns the iterator, hence the unique_ptr.
    std::unique_ptr<Containers::IConstValueIterator<const char*>> it(
        model.GetObjects().CreateNamesIterator());
    for (it->First(); !it->IsEnd(); it->Next()) {
        const std::string name = it->GetValue();
        // Exactly one dot is allowed, which drops sub-objects. Callers pass the bracket with the
        // prefix, as in "list[", so that "list.count" is not matched either.
        if (name.rfind(prefix, 0) == 0 && std::count(name.begin(), name.end(), '.') == 1)
            names.push_back(name);
    }
    // Sorted so that the expectations don't depend on the order of the dictionary. The order is
    // that of text, which matches the index only for single digits.
    std::sort(names.begin(), names.end());
    return names;
}

// How many elements with the tag reached the reader's dispatch.
int Seen(const CWatchingReader& reader, const std::string& start) {
    // A prefix match: "PROBE" counts every PROBE line whatever its attributes, "PROBE index=0"
    // only those with that index.
    return static_cast<int>(
        std::count_if(reader.seen.begin(), reader.seen.end(),
                      [&](const std::string& line) { return line.rfind(start, 0) == 0; }));
}

// "gain" gets a name of its own in each item, while "other" is the same name in all of them and so
// collides from the second item on.
const char* kGainList = "<COLLECTION id='list' count='2'>"
                        "<PARAM id='$item_id$.gain' default='0.25' max='1'/>"
                        "<PARAM id='other' max='1'/>"
                        "</COLLECTION>";

} // namespace

TEST(CollectionElement, ItemObjectsEnterTheParentAndLeaveItWhenTheCountShrinks) {
    CLoaderFixture f;
    CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
    // The content's second PARAM has the same id in every item: only the first item's enters
    // (the others' builds fail, which their collection does not report).
    ASSERT_TRUE(Load(f, factory, kGainList));
    DataModel::ICollection* list = FindCollection(f.model, "list");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCount(), 2);
    EXPECT_EQ(NamesWithPrefix(f.model, "list["),
              (std::vector<std::string>{"list[0].gain", "list[1].gain"}));

    // GetObject completes the name with the item id; an id outside the item's is not found.
    DataModel::ICollectionItem* second = list->GetItem(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetObject("gain"), f.model.GetObjects().GetObject("list[1].gain"));
    // "other" is in the model, put there by item 0, but the name looked up here is completed to
    // one that belongs to item 1.
    EXPECT_EQ(second->GetObject("other"), nullptr);
    EXPECT_EQ(list->GetItem(2), nullptr);

    auto* count = Find<DataModel::ICaptureParam>(f.model, "list.count");
    ASSERT_NE(count, nullptr);
    // The count is also an ordinary parameter of the model, so writing "list.count" resizes the
    // collection just as SetCount does.
    EXPECT_EQ(list->GetCountParam(), count);
    count->SetValue(1);
    EXPECT_EQ(NamesWithPrefix(f.model, "list["), std::vector<std::string>{"list[0].gain"});
    // Writes truncate toward zero; a negative count is 0 and indexes nothing.
    count->SetValue(2.9);
    EXPECT_EQ(list->GetCount(), 2);
    count->SetValue(-1);
    EXPECT_EQ(list->GetCount(), 0);
    // The corrected count is written back to the parameter, which would otherwise still show -1.
    EXPECT_EQ(count->GetValue(), 0.0);
    EXPECT_EQ(list->GetItem(0), nullptr);
    EXPECT_TRUE(NamesWithPrefix(f.model, "list[").empty());
    // The other id of the content belonged to item 0, which went with it.
    EXPECT_EQ(f.model.GetObjects().GetObject("other"), nullptr);
}

TEST(CollectionElement, AnItemRemovesOnlyTheEntriesHoldingItsOwnObjects) {
    CLoaderFixture f;
    CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
    // The parent's own "list[1].gain" is taken first: item 1 cannot enter its object there.
    ASSERT_TRUE(Load(f, factory,
                     std::string("<PARAM id='list[1].gain' default='0.75' max='1'/>") + kGainList));
    // Kept to compare identity after the shrink; a name alone could not tell the parent's object
    // from the item's.
    Runtime::IDynamicObject* parents = f.model.GetObjects().GetObject("list[1].gain");
    ASSERT_NE(parents, nullptr);
    // An item looks its objects up in the parent by name, so it returns this one although it did
    // not create it.
    EXPECT_NE(FindCollection(f.model, "list")->GetItem(1)->GetObject("gain"), parents);
    FindCollection(f.model, "list")->SetCount(0);
    ASSERT_EQ(f.model.GetObjects().GetObject("list[1].gain"), parents);
    // 0.75 is the default of the parent's own parameter. The item's would have been 0.25.
    EXPECT_EQ(Find<DataModel::ICaptureParam>(f.model, "list[1].gain")->GetValue(), 0.75);
    EXPECT_EQ(f.model.GetObjects().GetObject("list[0].gain"), nullptr);
}

TEST(CollectionElement, RangesInitialCountsAndTheCountDescription) {
    struct Case {
        const char* attributes;
        int count;
        // The range and default that the count parameter must publish.
        double min, max, defaultValue;
    };
    // The minimum is applied before the maximum: 7 with a minimum of 5 and a maximum of 3 ends at
    // 3, where the reverse order would give 5. The default is the count after this correction, so
    // 5 limited to 3 publishes 3. A refused request publishes 0 for both count and minimum.
    const Case cases[] = {
        {"count='5' min_count='2' max_count='3'", 3, 2, 3, 3},
        {"count='0' min_count='1'", 1, 1, INT_MAX, 1},
        {"count='-3'", 0, 0, INT_MAX, 0},
        {"count='-3' min_count='-1'", 0, 0, INT_MAX, 0},
        {"count='2.9'", 2, 0, INT_MAX, 2},
        {"count='7' min_count='5' max_count='3'", 3, 5, 3, 3},
        {"count='100000'", 0, 0, INT_MAX, 0},
        {"count='3' min_count='100000'", 0, 0, INT_MAX, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        CLoaderFixture f;
        CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
        // An empty body: the counts, without building any item.
        ASSERT_TRUE(Load(f, factory, std::string("<COLLECTION id='c' ") + c.attributes + "/>"));
        EXPECT_EQ(FindCollection(f.model, "c")->GetCount(), c.count);
        auto* count = Find<DataModel::ICaptureParam>(f.model, "c.count");
        ASSERT_NE(count, nullptr);
        EXPECT_EQ(count->GetValue(), c.count);
        EXPECT_EQ(count->GetInfo().GetMin(), c.min);
        EXPECT_EQ(count->GetInfo().GetMax(), c.max);
        EXPECT_EQ(count->GetInfo().GetDefault(), c.defaultValue);
        EXPECT_EQ(count->GetInfo().GetType(), 1);
        // A count or a minimum past the ceiling and a negative minimum are refused, never
        // silently.
        const std::string attributes = c.attributes;
        // Stays empty for the other cases, which proves that ordinary corrections, such as -3
        // raised to 0 or 5 lowered to 3, are made without a message.
        std::vector<std::string> refusals;
        if (attributes == "count='100000'")
            refusals = {"c: 100000 items asked, a collection holds at most 4096. Refused: no "
                        "items built."};
        if (attributes == "count='-3' min_count='-1'")
            refusals = {"c: min_count -1 is negative, 0 taken instead"};
        if (attributes == "count='3' min_count='100000'")
            refusals = {"c: min_count 100000 is above the 4096 items a collection holds. "
                        "Refused: no items built."};
        // Refusals are read through Messages(1), apart from the load errors in Messages(0), and
        // the load itself still succeeds.
        EXPECT_EQ(f.Messages(1), refusals);
    }
}

TEST(CollectionElement, AnEmptyCollectionHasNoItemsButFollowsItsCount) {
    // A body of blanks alone must behave like no body.
    for (const char* element :
         {"<COLLECTION id='e' count='3'/>", "<COLLECTION id='e' count='3'>  </COLLECTION>"}) {
        CLoaderFixture f;
        CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
        ASSERT_TRUE(Load(f, factory,
                         std::string(element) +
                             "<FOREACH id='each' collection_id='e'><STRING id='$item_id$.s'/>"
                             "</FOREACH>"));
        DataModel::ICollection* empty = FindCollection(f.model, "e");
        EXPECT_EQ(empty->GetCount(), 3);
        // The count is 3, but with no content to build there is no item behind any index.
        EXPECT_EQ(empty->GetItem(0), nullptr);
        // The FOREACH needs only the count of its source, not its items, so it builds three of its
        // own.
        EXPECT_EQ(NamesWithPrefix(f.model, "each["),
                  (std::vector<std::string>{"each[0].s", "each[1].s", "each[2].s"}));
        empty->SetCount(1);
        EXPECT_EQ(NamesWithPrefix(f.model, "each["), std::vector<std::string>{"each[0].s"});
    }
}

TEST(ForEachElement, ItemsFollowTheSourcesWithTheirVariables) {
    CLoaderFixture f;
    CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
    // The FOREACH stands before its sources on purpose: they are found when the model is linked,
    // not while the element is read. item_name='row' renames the variables, so $item_id$ becomes
    // $row_id$ and the id of the source item becomes $list_row_id$.
    ASSERT_TRUE(
        Load(f, factory,
             "<FOREACH id='rows' collection_id='list;more' item_name='row'>"
             "<STRING id='$row_id$.from' default='$list_row_id$/$more_row_id$/$row_index$'/>"
             "</FOREACH>"
             "<COLLECTION id='list' count='3'><PARAM id='$item_id$.p'/></COLLECTION>"
             "<COLLECTION id='more' count='5'><PARAM id='$item_id$.p'/></COLLECTION>"));
    auto* rows = Find<DataModel::IConstCollection>(f.model, "rows");
    ASSERT_NE(rows, nullptr);
    // The shortest source decides: the smaller of 3 and 5.
    EXPECT_EQ(rows->GetCount(), 3);
    auto* from = Find<DataModel::ICaptureString>(f.model, "rows[2].from");
    ASSERT_NE(from, nullptr);
    // In the row of index 2 the three variables become "list[2]", "more[2]" and "2".
    EXPECT_STREQ(from->GetValue(), "list[2]/more[2]/2");
    auto* rowsCount = Find<DataModel::IConstCaptureParam>(f.model, "rows.count");
    ASSERT_NE(rowsCount, nullptr);
    EXPECT_EQ(rowsCount->GetInfo().GetMax(), INT_MAX);

    // Now 7 and 5, so the other source sets the limit and the rows grow to 5.
    FindCollection(f.model, "list")->SetCount(7);
    EXPECT_EQ(rows->GetCount(), 5);
    EXPECT_EQ(rowsCount->GetValue(), 5);
    // 7 and 2 leave two rows; the three above them take their objects along.
    FindCollection(f.model, "more")->SetCount(2);
    EXPECT_EQ(NamesWithPrefix(f.model, "rows["),
              (std::vector<std::string>{"rows[0].from", "rows[1].from"}));
}

TEST(ForEachElement, WithoutSourcesOrWithAnUnknownOneItHasNoItems) {
    CLoaderFixture f;
    CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
    EXPECT_FALSE(Load(f, factory,
                      "<FOREACH collection_id='nowhere'><PARAM id='x'/></FOREACH>"
                      "<FOREACH id='f'><PARAM id='y'/></FOREACH>"
                      "<COLLECTION count='2'><PARAM id='z'/></COLLECTION>"
                      "<PARAM id='after'/>"));
    // The order shows the two stages. A missing attribute is reported while the element is read,
    // an unknown source only at linking, although its element comes first. A FOREACH without an id
    // of its own is not an error.
    EXPECT_EQ(f.Messages(0),
              (std::vector<std::string>{
                  "Cannot create \"foreach\" collection, collection_id field is empty.",
                  "Cannot create collection, id field is empty.",
                  "nowhere: Unknown identifier (object does not exist).",
                  "Fatal error: model parsing failed"}));
    // The content was recorded (not built) and the recording ended with its element.
    for (const char* name : {"x", "y", "z", "f"})
        EXPECT_EQ(f.model.GetObjects().GetObject(name), nullptr) << name;
    // Parsing carries on past the refused elements, so what follows them is still built.
    EXPECT_NE(f.model.GetObjects().GetObject("after"), nullptr);
}

TEST(CollectionElement, ThePrototypeLeavesNothingBehind) {
    // With a count of 0 only the prototype is ever built, so a leftover could come from nowhere
    // else. Its name would pass the filter, as "list[].gain" has the prefix and a single dot.
    for (const int count : {0, 1}) {
        CLoaderFixture f;
        CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
        const std::string element = "<COLLECTION id='list' count='" + std::to_string(count) +
                                    "'><PARAM id='$item_id$.gain'/></COLLECTION>";
        ASSERT_TRUE(Load(f, factory, element));
        // The prototype's "list[].gain" entered the model, and left it with the prototype.
        EXPECT_EQ(NamesWithPrefix(f.model, "list["),
                  count ? std::vector<std::string>{"list[0].gain"} : std::vector<std::string>{});
    }
}

TEST(CollectionElement, PreParseReplaysTheBodyWithPlaceholderVariables) {
    struct Case {
        const char* attributes;
        int replays;
        bool warned;
    };
    // One replay is always made. preprocess_all='true', in exactly this spelling, adds one for
    // each possible item, so a max_count of 3 gives 4. Without a max_count there is no number to
    // go by: one replay and a warning. A huge max_count is cut to kMaxItems, also with a warning.
    const Case cases[] = {
        {"max_count='3' preprocess_all='true'", 4, false},
        {"max_count='3' preprocess_all='TRUE'", 1, false},
        {"preprocess_all='true'", 1, true},
        {"max_count='0' preprocess_all='true'", 1, false},
        {"max_count='2147483647' preprocess_all='true'", 1 + CSkinCollectionBase::kMaxItems, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        CLoaderFixture f;
        CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
        const std::string path =
            f.documents.Write("m.xml", std::string("<MODEL><COLLECTION id='list' ") + c.attributes +
                                           "><PROBE/></COLLECTION></MODEL>");
        // Runs the pre-parse pass alone, so no replay of a build mixes into the count.
        ASSERT_TRUE(factory.PreParseModel(path.c_str()));
        EXPECT_EQ(Seen(f.reader, "PROBE"), c.replays);
        EXPECT_EQ(f.Messages(1).size(), c.warned ? 1u : 0u);
    }
}

TEST(CollectionElement, PreParseRequiresWhatTheItemsReferTo) {
    CLoaderFixture f;
    CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
    // Requirements travel along the links: "each" is exposed and its copy is fed from the items of
    // "list", whose gain is in turn linked to "master". Each name on the way has to end up
    // required.
    const std::string path = f.documents.Write(
        "m.xml", "<MODEL><COLLECTION id='list' persistent='1' item_name='row'>"
                 "<PARAM_LINK from='$row_id$.gain' to='master'/>"
                 "<PARAM id='$row_id$.gain'/><PROBE index='$row_index$'/></COLLECTION>"
                 "<FOREACH id='each' exposed='true' collection_id='list'>"
                 "<PARAM_LINK from='$list_item_id$.gain' to='$item_id$.copy'/>"
                 "<PARAM id='$item_id$.copy'/></FOREACH>"
                 "<PARAM id='master'/><COLLECTION id='list' count='2'/></MODEL>");
    ASSERT_TRUE(factory.PreParseModel(path.c_str()));
    ISkinModelExposure& required = factory.GetRequiredObjects();
    // "list[7].gain" is included although the document asks for two items only: the pre-parse
    // cannot know later counts, so a requirement holds for other indexes too.
    for (const char* name :
         {"list.count", "list[0].gain", "list[7].gain", "each.count", "each[1].copy", "master"})
        EXPECT_TRUE(required.IsExposed(name)) << name;
    // Being required is not being exposed. "list" is needed by others, but only the FOREACH
    // carries the exposed attribute.
    EXPECT_FALSE(factory.GetExposedObjects().IsExposed("list.count"));
    EXPECT_TRUE(factory.GetExposedObjects().IsExposed("each.count"));
    // The placeholder for $row_index$ is 0, and the body is replayed once.
    EXPECT_EQ(Seen(f.reader, "PROBE index=0"), 1);
}

TEST(CollectionElement, APreParsedBuildCreatesTheRequiredItemObjects) {
    CLoaderFixture f;
    CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
    ASSERT_TRUE(Load(f, factory,
                     "<PARAM id='master' max='1'/>"
                     "<COLLECTION id='list' count='2'>"
                     "<PARAM id='$item_id$.gain' max='1'/><PARAM id='$item_id$.unused'/>"
                     "<PARAM_LINK from='master' to='$item_id$.gain'/></COLLECTION>",
                     true));
    // "unused" has no reader and is therefore missing from both items, whereas the link makes
    // "gain" required.
    EXPECT_EQ(NamesWithPrefix(f.model, "list["),
              (std::vector<std::string>{"list[0].gain", "list[1].gain"}));
    // One master feeds every item through the link that each item built for itself.
    Find<DataModel::ICaptureParam>(f.model, "master")->SetValue(0.5);
    EXPECT_EQ(Find<DataModel::ICaptureParam>(f.model, "list[1].gain")->GetValue(), 0.5);
    // A shrink cuts the item's link before its objects go.
    FindCollection(f.model, "list")->SetCount(1);
    // Writing after the shrink is the actual test: a link left over from item 1 would pass the
    // value to a deleted object.
    Find<DataModel::ICaptureParam>(f.model, "master")->SetValue(0.25);
    EXPECT_EQ(Find<DataModel::ICaptureParam>(f.model, "list[0].gain")->GetValue(), 0.25);
}

TEST(CollectionElement, TheModelStateBringsACountBack) {
    CLoaderFixture f;
    CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
    // Both the collection and the parameter are persistent, so the saved state holds the count as
    // well as the values of the items.
    ASSERT_TRUE(Load(f, factory,
                     "<COLLECTION id='list' count='1' persistent='true'>"
                     "<PARAM id='$item_id$.gain' max='1' persistent='true'/></COLLECTION>"));
    DataModel::ICollection* list = FindCollection(f.model, "list");
    list->SetCount(4);
    Find<DataModel::ICaptureParam>(f.model, "list[3].gain")->SetValue(0.5);
    CModelState state;
    ASSERT_TRUE(f.model.GetState(state, nullptr, false));
    // Deletes "list[3].gain". To restore its value, SetState has to bring the count back first, or
    // there would be no object to receive it.
    list->SetCount(1);
    ASSERT_TRUE(f.model.SetState(state));
    EXPECT_EQ(list->GetCount(), 4);
    // Looked up again, because the object written to before the shrink no longer exists.
    auto* gain = Find<DataModel::ICaptureParam>(f.model, "list[3].gain");
    ASSERT_NE(gain, nullptr);
    EXPECT_EQ(gain->GetValue(), 0.5);
}

TEST(CollectionElement, ARecordingLeftOpenByABrokenDocumentIsFreed) {
    // Under the leak checker: the pre-parse copy of the attributes must not outlive the parse.
    CLoaderFixture f;
    CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
    // The document breaks off inside a FOREACH nested in a COLLECTION, while the body of the outer
    // element is still being recorded.
    const std::string path =
        f.documents.Write("m.xml", "<MODEL><COLLECTION id='c'><FOREACH collection_id='c'><PARAM");
    EXPECT_FALSE(factory.PreParseModel(path.c_str()));
    // The second parse uses the same factory and reader, so the first must not leave its recording
    // behind for it.
    EXPECT_FALSE(factory.ParseModel(path.c_str(), false));
}

TEST(ForEachElement, ItemsLinkedToASourceItemLetGoBeforeItIsDeleted) {
    // Under AddressSanitizer: rows[2]'s link is cut before list[2].gain is deleted.
    CLoaderFixture f;
    CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
    ASSERT_TRUE(Load(f, factory,
                     "<COLLECTION id='list' count='3'><PARAM id='$item_id$.gain' max='1'/>"
                     "</COLLECTION>"
                     "<FOREACH id='rows' collection_id='list'><PARAM id='$item_id$.copy' max='1'/>"
                     "<PARAM_LINK from='$list_item_id$.gain' to='$item_id$.copy'/></FOREACH>"));
    Find<DataModel::ICaptureParam>(f.model, "list[2].gain")->SetValue(0.5);
    EXPECT_EQ(Find<DataModel::ICaptureParam>(f.model, "rows[2].copy")->GetValue(), 0.5);
    // The rows shrink with their source. Each row has to go before the source item its link reads
    // from.
    FindCollection(f.model, "list")->SetCount(1);
    EXPECT_EQ(NamesWithPrefix(f.model, "rows["), std::vector<std::string>{"rows[0].copy"});
    // The surviving row keeps a working link after its neighbours are gone.
    Find<DataModel::ICaptureParam>(f.model, "list[0].gain")->SetValue(0.25);
    EXPECT_EQ(Find<DataModel::ICaptureParam>(f.model, "rows[0].copy")->GetValue(), 0.25);
    // Growing again builds new items on both sides and links them. The parameters are looked up
    // afresh, as pointers from before the shrink would be dangling.
    FindCollection(f.model, "list")->SetCount(3);
    Find<DataModel::ICaptureParam>(f.model, "list[2].gain")->SetValue(0.75);
    EXPECT_EQ(Find<DataModel::ICaptureParam>(f.model, "rows[2].copy")->GetValue(), 0.75);
}

TEST(CollectionElement, CollectionsNestInsideItems) {
    // The outer item's variables are substituted while its content is replayed, so the inner
    // collection names its own with another item name.
    for (const bool preParse : {false, true}) {
        SCOPED_TRACE(preParse);
        CLoaderFixture f;
        CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
        // For outer index 1 the inner id becomes "outer[1].inner", and $sub_id$ is left for the
        // inner collection to fill in. Had both used the default item name, the outer replay would
        // have replaced the inner variable too. The exposed attributes keep the objects alive in
        // the pre-parsed round.
        ASSERT_TRUE(Load(f, factory,
                         "<COLLECTION id='outer' count='2' exposed='true'>"
                         "<COLLECTION id='$item_id$.inner' count='2' exposed='true' "
                         "item_name='sub'><PARAM id='$sub_id$.p' exposed='true'/>"
                         "</COLLECTION></COLLECTION>",
                         preParse));
        EXPECT_NE(f.model.GetObjects().GetObject("outer[1].inner[1].p"), nullptr);
        DataModel::ICollection* inner = FindCollection(f.model, "outer[1].inner");
        ASSERT_NE(inner, nullptr);
        auto* count = Find<DataModel::ICaptureParam>(f.model, "outer[1].inner.count");
        ASSERT_NE(count, nullptr);
        // The inner count can be changed on its own after the load and adds index 2 to this outer
        // item only.
        count->SetValue(3);
        EXPECT_NE(f.model.GetObjects().GetObject("outer[1].inner[2].p"), nullptr);
        // Removing an outer item takes its inner collection along, including the item added later.
        FindCollection(f.model, "outer")->SetCount(1);
        EXPECT_EQ(f.model.GetObjects().GetObject("outer[1].inner"), nullptr);
        EXPECT_EQ(f.model.GetObjects().GetObject("outer[1].inner[2].p"), nullptr);
        EXPECT_NE(f.model.GetObjects().GetObject("outer[0].inner[1].p"), nullptr);
    }
}

namespace {

// An item factory without items that says when it is deleted.
class CEmptyFactory : public ISkinCollectionItemFactory {
public:
    // Keeps a reference to the flag and sets it in the destructor, so the flag must be declared
    // before whatever may own the factory.
    explicit CEmptyFactory(bool& deleted)
        : m_deleted(deleted) {}
    ~CEmptyFactory() override { m_deleted = true; }
    int GetCount() const override { return m_slots.GetCount(); }
    void BeginUpdate() override {}
    void AddItemSlots(int count) override { m_slots.Add(count); }
    // Reports that no item could be made, so the slots stay empty while GetCount still follows
    // their number.
    bool CreateItem(int, const char*, const Containers::IConstNamedAttributes&) override {
        return false;
    }
    bool CreatePrototypeItem(int, const char*, const Containers::IConstNamedAttributes&) override {
        return false;
    }
    DataModel::ICollectionItem* DetachItem(int index) override { return m_slots.Detach(index); }
    DataModel::ICollectionItem* GetItem(int index) const override { return m_slots.Get(index); }
    // Takes a number of slots to drop, not a new total.
    void RemoveItemSlots(int delta) override { m_slots.Remove(delta); }
    void EndUpdate(bool) override {}
    ISkinModel* GetParentModel() override { return nullptr; }

private:
    CCollectionItemSlots m_slots;
    bool& m_deleted;
};

} // namespace

TEST(CollectionElement, AFailedBeginLeavesNoPendingCollection) {
    // The skin UI loader attaches its own item factory after the loader's begin handler. (The
    // flag outlives the model: the last factory goes with it.)
    bool deleted = false;
    CLoaderFixture f;
    CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
    Containers::CNamedAttributes good;
    good.SetAttribute("id", "a");
    // Leaves "a" pending, that is, waiting for an item factory to be attached.
    EXPECT_TRUE(factory.StartCollection(good));
    // Refused for want of an id. It must also clear the pending "a", or the factory attached next
    // would go to the wrong collection.
    EXPECT_FALSE(factory.StartCollection(Containers::CNamedAttributes()));
    // With nothing pending, the call still succeeds and takes ownership: it deletes the factory at
    // once, so the caller must not use it again.
    EXPECT_TRUE(factory.AttachCollectionItemFactory(new CEmptyFactory(deleted)));
    EXPECT_TRUE(deleted);
    auto* a = dynamic_cast<CSkinCollection*>(FindCollection(f.model, "a"));
    ASSERT_NE(a, nullptr);
    // Confirms that the factory did not reach "a" before it was deleted.
    EXPECT_EQ(a->GetItemFactory(), nullptr);
    void* owner = nullptr;
    // No end tag will close the recording begun by StartCollection, so it is ended by hand. The
    // recorded content that comes back is the caller's to delete.
    delete f.reader.EndContentRecording(owner);

    // A FOREACH begin forgets the pending COLLECTION too.
    deleted = false;
    good.SetAttribute("id", "b");
    EXPECT_TRUE(factory.StartCollection(good));
    Containers::CNamedAttributes each;
    each.SetAttribute("collection_id", "a");
    // From here the FOREACH is the pending element and "b" no longer is.
    EXPECT_TRUE(factory.StartForEach(each));
    EXPECT_TRUE(factory.AttachCollectionItemFactory(new CEmptyFactory(deleted)));
    EXPECT_TRUE(deleted);
    deleted = false;
    // This time a matching element is waiting, so the factory is kept and the flag stays false.
    EXPECT_TRUE(factory.AttachForEachItemFactory(new CEmptyFactory(deleted)));
    EXPECT_FALSE(deleted);
    delete f.reader.EndContentRecording(owner);
}

namespace {

// Reads the value of every parameter the dictionary removes, at the moment it is removed.
class CRemovalReader : public Core::TIArgCommand<Runtime::IConstDynamicObjectsDictionary::Entry&> {
public:
    // Called from within the removal, so reading the value proves that the object is still there
    // at that moment.
    void Execute(Runtime::IConstDynamicObjectsDictionary::Entry& entry) override {
        auto* param = Runtime::QueryInterface<DataModel::ICaptureParam>(*entry.object);
        const std::string name = entry.name;
        // ".gain" has five characters. The size test comes first because size() is unsigned: on a
        // shorter name the subtraction would wrap and compare would throw. Names that go on after
        // ".gain" are left out.
        if (param && name.size() > 5 && name.compare(name.size() - 5, 5, ".gain") == 0)
            read.push_back(name + "=" + std::to_string(param->GetValue()));
    }
    std::vector<std::string> read;
};

} // namespace

TEST(CollectionElement, TheParentHearsOfEachRemovalWhileTheObjectIsAlive) {
    // Under AddressSanitizer: an item leaves the parent before it deletes its objects.
    CLoaderFixture f;
    CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
    ASSERT_TRUE(Load(f, factory,
                     "<COLLECTION id='list' count='3'>"
                     "<PARAM id='$item_id$.gain' default='0.5' max='1'/></COLLECTION>"));
    CRemovalReader reader;
    // Added after the load, so that the removal of the prototype's objects is not recorded.
    f.model.GetObjects().GetObjectRemovedEvent().AddListener(&reader);
    FindCollection(f.model, "list")->SetCount(1);
    // The reader is destroyed before the fixture, so it has to be taken off the event first;
    // clearing the model would otherwise call a dead listener.
    f.model.GetObjects().GetObjectRemovedEvent().RemoveListener(&reader);
    // Items leave in ascending order, from the first index past the new count. std::to_string
    // prints six decimals.
    EXPECT_EQ(reader.read,
              (std::vector<std::string>{"list[1].gain=0.500000", "list[2].gain=0.500000"}));
}

TEST(CollectionElement, AFailedPrototypeFailsTheBuildAndKeepsTheCounts) {
    CLoaderFixture f;
    CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
    // The item's own error stays in the item's log; the build only learns that it failed.
    EXPECT_FALSE(Load(f, factory,
                      "<COLLECTION id='bad' count='2'><PARAM/></COLLECTION>"
                      "<COLLECTION id='good' count='2'><PARAM id='$item_id$.p'/></COLLECTION>"));
    EXPECT_EQ(f.Messages(0), std::vector<std::string>{"Fatal error: model parsing failed"});
    // Both collections are published all the same, but their counts stay at 0. One failed
    // prototype holds back the requested count of 2 for "good" as well.
    EXPECT_EQ(FindCollection(f.model, "bad")->GetCount(), 0);
    EXPECT_EQ(FindCollection(f.model, "good")->GetCount(), 0);
    EXPECT_TRUE(NamesWithPrefix(f.model, "good[").empty());
}
