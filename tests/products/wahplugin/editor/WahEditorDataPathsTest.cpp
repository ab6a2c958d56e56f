// The wah's editor where its factory skin is missing: an instance whose data paths point at a
// temporary data folder without "Skins/default.xml", and one without data paths at all. The
// failure is reported to the user, no skin shows, and the host's view still opens. Neither
// instance reaches the library's own data folder.

#include "WahEditorHost.h"

#include "audio/plugin/AudioPluginConfig.h"
#include "audio/plugin/AudioPluginDefaultSettings.h"
#include "audio/plugin/AudioPluginDescription.h"
#include "audio/plugin/AudioPluginInternals.h"
#include "products/wah/WahProduct.h"
#include "products/wahplugin/WahPluginDefinition.h"
#include "support/DataPathDouble.h"
#include "win/ScriptedAgent.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using namespace WahEditorTest;
namespace Plugin = Tovik::Audio::Plugin;

// Static settings of the test's own over a data folder it made.
class CWahTestStatics final : public Plugin::IStaticSettings {
public:
    explicit CWahTestStatics(const std::filesystem::path& data) {
        paths.dataFolder = data.string();
        paths.defaultSkinFile = (data / "Skins/default.xml").string();
        paths.factorySkinsFolder = (data / "Skins/").string(); // the product's final '/'
        paths.factoryPresetsFolder = (data / "Presets").string();
        paths.globalSettingsFile = (data / "user/settings.xml").string();
        paths.userDataFolder = (data / "user").string();
        paths.userPresetsFolder = (data / "user/Presets").string();
        paths.userSkinsFolder = (data / "user/Skins/").string();
    }
    void InitDefaultSettings(const Plugin::IConstParamsInfo&,
                             const Plugin::IConstParamsInfo&) override {}
    Plugin::IAudioPluginDefaultSettings& GetDefaultSettings() override { return m_settings; }
    Plugin::IAudioPluginDataPath& GetDataPath() override { return paths; }

    Tovik::Testing::CDataPathDouble paths;

private:
    Plugin::CAudioPluginDefaultSettings m_settings{&paths};
};

// The wah's filter and editor in an instance over the given static settings (null: none).
class CWahTestInstance {
public:
    explicit CWahTestInstance(Plugin::IStaticSettings* statics) {
        Plugin::AudioPluginDescription description;
        Tovik::Products::Wah::GetPluginOptions(description.options);
        description.productInfo = &Tovik::Products::Wah::GetPluginProductInfo();
        description.packageInfo = &Tovik::Products::Wah::GetPackageInfo();
        description.filter = Tovik::Products::Wah::CreateFilter();
        description.editor = Tovik::Products::Wah::CreateGUI();
        editor = dynamic_cast<Plugin::CAudioPluginSkinGUI*>(description.editor);
        internals =
            std::make_unique<Plugin::CAudioPluginInternalsBase>(description, "AAX", statics);
        inputs = std::make_unique<Params>(internals->GetParamsInfo());
        outputs = std::make_unique<Params>(internals->GetOutputParamsInfo());
        internals->Connect(inputs.get(), outputs.get(), nullptr, nullptr);
    }
    ~CWahTestInstance() {
        internals->Shutdown();
        internals.reset();
    }

    using Params = Plugin::CAudioPluginInternalsBase::PrivateOutputParams;
    std::unique_ptr<Params> inputs;
    std::unique_ptr<Params> outputs;
    std::unique_ptr<Plugin::CAudioPluginInternalsBase> internals;
    Plugin::CAudioPluginSkinGUI* editor = nullptr;
};

class WahEditorDataPaths : public CWahEditorTest {
protected:
    WahEditorDataPaths() { std::filesystem::create_directories(data / "Presets"); }
    ~WahEditorDataPaths() override { std::filesystem::remove_all(data); }

    const std::filesystem::path data =
        std::filesystem::temp_directory_path() / ("wah-editor-data-" + std::to_string(getpid()));
};

TEST_F(WahEditorDataPaths, AMissingFactorySkinIsReportedAndTheViewStillOpens) {
    CWahTestStatics statics(data);
    CWahTestStatics* withStatics[] = {&statics, nullptr};
    for (CWahTestStatics* settings : withStatics) {
        SCOPED_TRACE(settings ? "a data folder without the skin" : "no data paths");
        CWahTestInstance wah(settings);
        ASSERT_NE(wah.editor, nullptr);
        // The agent answers as a user who presses OK and cancels the file dialog: the skin that
        // failed is reported, the user is asked for another file, then the factory default skin
        // fails too and is reported.
        const bool opened = wah.editor->Open(hostWindow);
        driver.Pump();
        const auto requests = driver.Agent().TakeRequests();
        ASSERT_GE(requests.size(), 3u);
        using EKind = Win::SAgentRequest::EKind;
        int files = 0;
        for (const auto& request : requests)
            files += request.kind == EKind::File ? 1 : 0;
        EXPECT_EQ(files, 1);
        EXPECT_EQ(requests.back().kind, EKind::MessageBox);
        EXPECT_NE(requests.back().messageBox.text.find("factory default skin"), std::string::npos)
            << requests.back().messageBox.text;
        EXPECT_FALSE(wah.editor->GetSkinWidget().IsAlive());
        // No skin, but the editor's window is in the host's view.
        EXPECT_TRUE(opened);
        EXPECT_NE(wah.editor->GetWindowHandle(), nullptr);
        wah.editor->Close();
    }
}

} // namespace
