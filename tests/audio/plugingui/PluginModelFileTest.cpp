#include "audio/plugingui/export/PluginModelFile.h"

#include "appengine/skin/loader/LoaderTestSupport.h"
#include "audio/plugin/AudioPluginFilePaths.h"
#include "audio/plugin/FolderPluginModel.h"
#include "audio/plugin/PluginTestHost.h"
#include "core/RefreshTime.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/capture/ObjectsGroup.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Tovik;
using namespace Tovik::AppEngine;
using namespace Tovik::AppEngine::Testing;
using Tovik::Audio::Plugin::LoadPluginModelFile;

namespace {

// A data folder whose name the test gives.
class CDataFolder : public Audio::Plugin::CAudioPluginFilePathsBase {
public:
    explicit CDataFolder(const std::string& folder) { m_dataFolder.Assign(folder.c_str()); }
};

// A plug-in instance and a model of the test's thread to read model files into.
struct CModelFileFixture {
    Tovik::Testing::CPluginTestHost host;
    Audio::Plugin::CGUIConnections connections{
        host.internals->GetGUIConnections(host.params.get())};
    CLoaderFixture f;

    bool Load(const std::string& body, const DataModel::IConstObjectsGroup* group = nullptr,
              const std::string& options = "") {
        const std::string path =
            f.documents.Write("m.model", "<MODEL" + options + ">" + body + "</MODEL>");
        return LoadPluginModelFile(path.c_str(), f.model, connections, f.log, nullptr, nullptr,
                                   group, nullptr, nullptr);
    }
    bool HoldsPluginObjects() {
        std::unique_ptr<Containers::IConstValueIterator<const char*>> names(
            f.model.GetObjects().CreateNamesIterator());
        for (names->First(); !names->IsEnd(); names->Next()) {
            const std::string name = names->GetValue();
            if (name.rfind("dsp.", 0) == 0 || name.rfind("midi.", 0) == 0)
                return true;
        }
        return false;
    }
};

} // namespace

TEST(PluginModelFile, TheFileLinksToThePluginsObjectsByName) {
    CModelFileFixture m;
    ASSERT_TRUE(m.Load("<PARAM id='mine' max='10'/><PARAM_LINK from='dsp.input1' to='mine'/>",
                       nullptr, " refresh_time_ms='100'"))
        << ::testing::PrintToString(m.f.log.messages);
    // The file's refresh period reached the proxy exported before the build.
    auto* period = Find<Core::IRefreshTime>(m.f.model, "dsp.input1");
    ASSERT_NE(period, nullptr);
    EXPECT_EQ(period->GetRefreshTime(), 100);
    auto* mine = Find<DataModel::ICaptureParam>(m.f.model, "mine");
    ASSERT_NE(mine, nullptr);
    // Only what the file names was exported.
    EXPECT_NE(m.f.model.GetObjects().GetObject("dsp.input1"), nullptr);
    EXPECT_EQ(m.f.model.GetObjects().GetObject("dsp.input2"), nullptr);
    m.host.params->GetItem(1)->SetValue(0.75);
    m.f.timers.Tick();
    m.f.invoker.RunQueue();
    EXPECT_DOUBLE_EQ(mine->GetValue(), m.host.params->GetItem(1)->GetValue());
    m.f.model.Clear();
}

TEST(PluginModelFile, AFailedReadExportsNothingAndAFailedBuildAnswersFalse) {
    CModelFileFixture m;
    const std::string missing = m.f.documents.Path("missing.model");
    const std::string fifo = m.f.documents.Path("pipe.model");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Each refused in bounded time with a message naming the file; nothing exported.
    for (const std::string& path : {missing, fifo, std::string("/dev/zero")}) {
        m.f.log.messages.clear();
        EXPECT_FALSE(LoadPluginModelFile(path.c_str(), m.f.model, m.connections, m.f.log, nullptr,
                                         nullptr, nullptr, nullptr, nullptr))
            << path;
        EXPECT_FALSE(m.HoldsPluginObjects()) << path;
        EXPECT_NE(::testing::PrintToString(m.f.log.messages).find(path), std::string::npos)
            << ::testing::PrintToString(m.f.log.messages);
    }
    // Not well-formed: the pre-parse fails before any export.
    const std::string broken = m.f.documents.Write("b.model", "<MODEL><PARAM id='x'");
    EXPECT_FALSE(LoadPluginModelFile(broken.c_str(), m.f.model, m.connections, m.f.log, nullptr,
                                     nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(m.HoldsPluginObjects());
    // Read, exported, then a build that fails: the loader and the reader still go (the leak
    // checker watches), and the result is the build's.
    EXPECT_FALSE(m.Load("<PARAM id='mine'/><PARAM_LINK from='dsp.input1' to='nowhere'/>"));
    m.f.model.Clear();
}

TEST(PluginModelFile, VariablesAreSubstitutedAsText) {
    CModelFileFixture m;
    const std::string hostile = "/data/a&b<c\"d$PLUGIN_NAME$e$";
    CDataFolder paths(hostile);
    m.connections.GetTable().dataPaths = &paths;
    ASSERT_TRUE(m.Load("<STRING id='where' persistent='1' default='$PLUGIN_DATA_PATH$'/>"))
        << ::testing::PrintToString(m.f.log.messages);
    auto* where = Find<DataModel::ICaptureString>(m.f.model, "where");
    ASSERT_NE(where, nullptr);
    EXPECT_STREQ(where->GetValue(), hostile.c_str());
    m.f.model.Clear();
}

TEST(PluginModelFile, GroupObjectsJoinUnderTheGroupsName) {
    CModelFileFixture m;
    Runtime::CDynamicObject x; // outlives the group, which lets its members go
    DataModel::CObjectsGroup group;
    group.GetInfo().SetName("shared");
    group.AddObject("x", &x);
    ASSERT_TRUE(m.Load("<REQUIRED_OBJECTS object_ids='shared.x'/>", &group))
        << ::testing::PrintToString(m.f.log.messages);
    EXPECT_EQ(m.f.model.GetObjects().GetObject("shared.x"), &x);
    m.f.model.Clear();
}

// The product's route: the plug-in model reads its file through the model documents of the skin
// floor, which hand it to the loader this floor installs.
TEST(PluginModelFile, ThePluginModelReadsItsFileWithThePluginsStateAndSharedModel) {
    Tovik::Testing::CPluginTestHost host;
    const Audio::Plugin::CGUIConnections connections(
        host.internals->GetGUIConnections(host.params.get()));
    CDocuments documents;
    documents.Write("shared.model", "<MODEL id='shared'><EXPOSED_OBJECTS object_ids='x'/>"
                                    "<PARAM id='x' persistent='1'/></MODEL>");
    documents.Write("model.model", "<MODEL><REQUIRED_OBJECTS object_ids='shared.x'/>"
                                   "<PARAM id='mine' max='10' persistent='1'/>"
                                   "<PARAM_LINK from='dsp.input1' to='mine'/></MODEL>");
    const std::string folder = documents.Path("");
    Tovik::Testing::CFolderPluginModel model(folder.substr(0, folder.size() - 1));
    model.Connect(&connections);
    ISkinModel* skin = model.GetModel();
    ASSERT_NE(skin, nullptr);
    // Read while the model's thread is idle: every call of the plug-in model waits for it.
    EXPECT_NE(skin->GetObjects().GetObject("shared.x"), nullptr);
    EXPECT_NE(skin->GetObjects().GetObject("dsp.input1"), nullptr);
    EXPECT_NE(skin->GetObjects().GetObject("mine"), nullptr);
    model.Connect(nullptr);
}
