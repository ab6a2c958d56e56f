// The plug-in model reads its model files through the skin models and the model loader that
// the skin floor installs when the library loads.

#include "appengine/workermodel/WorkerTestSupport.h"

#include "audio/plugin/FolderPluginModel.h"
#include "audio/plugin/GUIConnections.h"
#include "audio/plugin/PluginModelDocuments.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "serialization/xml/XmlDataObject.h"

namespace Tovik::AppEngine::Testing {
namespace {

using CFolderModel = Tovik::Testing::CFolderPluginModel;

TEST(PluginModelDocuments, AreInstalledWhenTheLibraryLoads) {
    EXPECT_NE(Audio::Plugin::GetPluginModelDocuments(), nullptr);
}

TEST(PluginModelDocuments, TheInstanceModelStateGoesThroughTheSkinModel) {
    CDocuments documents;
    documents.Write("model.model",
                    "<MODEL><PARAM id='p' min='0' max='1' default='0.5' persistent='1'/></MODEL>");
    const std::string folder = documents.Path("");
    CFolderModel model(folder.substr(0, folder.size() - 1));
    Audio::Plugin::CGUIConnections connections;
    model.Connect(&connections);
    ISkinModel* skin = model.GetModel();
    ASSERT_NE(skin, nullptr);
    auto* p = Find<DataModel::ICaptureParam>(*skin, "p");
    ASSERT_NE(p, nullptr);
    EXPECT_DOUBLE_EQ(p->GetValue(), 0.5);
    EXPECT_TRUE(model.IsEnabled());

    // The test thread touches the parameter only while the model thread is idle; every call of
    // the plug-in model runs its work there and waits.
    p->SetValue(0.75);
    Serialization::CXmlDataObject document("Preset", 0);
    EXPECT_TRUE(model.Serialize(document));
    p->SetValue(0.125);
    EXPECT_TRUE(model.DeSerialize(document));
    EXPECT_DOUBLE_EQ(p->GetValue(), 0.75);
    model.Connect(nullptr);
    EXPECT_EQ(model.GetModel(), nullptr);
}

} // namespace
} // namespace Tovik::AppEngine::Testing
