// Every skin model loader offers the built-in model action types by exact name, after the
// custom types its users added, and hands clones of the custom ones to its item loaders.

#include "appengine/actions/LoadURLAction.h"
#include "appengine/skin/loader/LoaderTestSupport.h"
#include "appengine/skin/loader/ModelActionRegistry.h"

#include "../skin/actions/TestActions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Tovik::AppEngine::Testing {
namespace {

// The registry is read by index, so the expected list fixes both the set of names and their order.
// A newly registered type makes this comparison fail until it is added at its place.
TEST(ModelActionFactories, EveryLoaderOffersTheBuiltInTypesByExactName) {
    std::vector<std::string> registered;
    for (std::size_t i = 0; i < GetModelActionFactoryCount(); ++i)
        registered.push_back(GetModelActionFactoryName(i));
    EXPECT_EQ(registered, (std::vector<std::string>{"PCAnalyze", "PCSynthesize", "PCProject",
                                                    "ScanDirectory", "Sequence", "LoadURL"}));
    // A taken name is refused even with another maker: index 0 belongs to PCAnalyze, and the call
    // still returns false.
    EXPECT_FALSE(RegisterModelActionFactory("LoadURL", GetModelActionFactoryMaker(0)));

    CLoaderFixture f;
    CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
    for (const std::string& name : registered) {
        // The entry must point back to this very loader, not merely exist under its name.
        const auto* entry = factory.GetModelActionFactories().Find(name.c_str());
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_EQ(entry->GetAppModel(), &factory);
    }
    // Finding the name is not enough: the cast shows that the entry holds the URL factory itself
    // and not that of another type.
    EXPECT_NE(dynamic_cast<ModelActions::CLoadURLActionFactory*>(
                  factory.GetModelActionFactories().Find("LoadURL")->GetFactory()),
              nullptr);

    f.model.Unlink();
    f.model.Clear();

    // Through the ACTION element: the built-in type is found, and reports to the loader's log;
    // another letter case is unknown.
    struct Case {
        const char* element;
        bool loaded;
        std::vector<std::string> errors;
    };
    const Case cases[] = {
        {"<ACTION type='LoadURL' id='load' url_string_id='url'/>", true, {}},
        {"<ACTION type='loadurl' id='load' url_string_id='url'/>",
         false,
         {"loadurl: unkown action type", "Fatal error: model parsing failed"}},
        {"<ACTION type='LoadURL' id='load'/>",
         false,
         {"cannot create LoadURL action: url_string_id attribute is empty.",
          "Fatal error: model parsing failed"}},
    };
    for (const Case& c : cases) {
        // A new fixture for each case keeps the log separate, since the messages are compared as a
        // whole list.
        CLoaderFixture g;
        CSkinModelFactory loader(&g.log, &g.reader, &g.model, nullptr);
        // The string object comes first in every case, so url_string_id='url' has a target and the
        // second case can fail only on the letter case of its type.
        EXPECT_EQ(Load(g, loader, std::string("<STRING id='url'/>") + c.element), c.loaded)
            << c.element;
        EXPECT_EQ(g.Messages(0), c.errors) << c.element;
        // A failed load must also leave no action called "load" behind in the model.
        EXPECT_EQ(Find<DataModel::Objects::IConstAction>(g.model, "load") != nullptr, c.loaded);
        g.model.Unlink();
        g.model.Clear();
    }
}

// Only "load" is listed as required. The strings "url" and "body" must be kept because the
// action's attributes name them, while "unused" is named by nothing and must be left out.
TEST(ModelActionFactories, PreParseLearnsTheObjectsABuiltInActionNeeds) {
    CLoaderFixture f;
    CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
    EXPECT_TRUE(Load(f, factory,
                     "<STRING id='url'/><STRING id='body'/><STRING id='unused'/>"
                     "<REQUIRED_OBJECTS object_ids='load'/>"
                     "<ACTION type='LoadURL' id='load' url_string_id='url' "
                     "response_body_string_id='body'/>",
                     true));
    EXPECT_NE(Find<DataModel::ICaptureString>(f.model, "url"), nullptr);
    EXPECT_NE(Find<DataModel::ICaptureString>(f.model, "body"), nullptr);
    EXPECT_EQ(Find<DataModel::ICaptureString>(f.model, "unused"), nullptr);
    EXPECT_NE(Find<DataModel::Objects::IConstAction>(f.model, "load"), nullptr);
    f.model.Unlink();
    f.model.Clear();
}

TEST(ModelActionFactories, ACustomTypeOfTheSameNameWinsAndItsClonesReachItemLoaders) {
    CLoaderFixture f;
    CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
    auto* custom = new Tovik::Testing::CTestActionFactory;
    ASSERT_TRUE(factory.AddCustomActionFactory("LoadURL", custom, true));
    // The element has no url_string_id, which the built-in type refuses. Loading succeeds only
    // because the custom factory is asked first, and its list of created actions then holds one
    // entry.
    EXPECT_TRUE(Load(f, factory, "<ACTION type='LoadURL' id='load'/>"));
    EXPECT_EQ(custom->created.size(), 1u);

    // An item's loader gets clones of the custom factories, without log until registered, and
    // its own built-in ones.
    CCustomActionFactoriesMap copies(factory.GetCustomActionFactories());
    ICustomActionFactory* clone = copies.Find("LoadURL")->GetFactory();
    EXPECT_EQ(clone->SetMessageLog(nullptr), nullptr);
    CLoaderFixture g;
    CSkinModelFactory item(&g.log, &g.reader, &g.model, nullptr);
    copies.RegisterInto(item);
    // Registering passes on the same factory object that the map holds, without cloning it a
    // second time.
    EXPECT_EQ(item.GetCustomActionFactories().Find("LoadURL")->GetFactory(), clone);
    EXPECT_NE(item.GetModelActionFactories().Find("LoadURL"), nullptr);

    ModelActions::CLoadURLActionFactory builtIn;
    // The clone is taken before the original gets its log. The null result below shows that a log
    // set later on the original does not reach the clone.
    std::unique_ptr<ICustomActionFactory> builtInClone(builtIn.Clone());
    builtIn.SetMessageLog(&f.log);
    EXPECT_EQ(builtInClone->SetMessageLog(nullptr), nullptr);
    f.model.Unlink();
    f.model.Clear();
}

} // namespace
} // namespace Tovik::AppEngine::Testing
