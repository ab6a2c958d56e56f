/*
 * Checks the functions that describe the wah to a plug-in host: the options record, the package
 * names, the editor and the filter. The last test puts them together through DescribeInstance,
 * builds a plug-in instance from the result and reads the wah's parameters and names back from it.
 * CreateGUI depends on the editor maker installed at that moment, which is shared state, so tests
 * swap it with SEditorMaker for one scope and build their editors inside that scope.
 */
#include "products/wahplugin/WahPluginDefinition.h"

#include "audio/dsp/FilterProductInfo.h"
#include "audio/plugin/AudioPluginInternals.h"
#include "audio/plugin/PackageInfo.h"
#include "audio/plugin/PluginEditorMaker.h"
#include "audio/plugingui/editor/AudioPluginSkinGUI.h"
#include "audio/plugingui/editor/PluginGUIFactory.h"
#include "core/EventProvider.h"
#include "core/runtime/NamedObjectsFactory.h"
#include "datamodel/capture/MetadataItems.h"
#include "products/wah/WahProduct.h"
#include "serialization/Serialize.h"
#include "support/PluginEditorDouble.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Tovik;
using namespace Tovik::Audio::Plugin;
using namespace Tovik::Products::Wah;

namespace {

// An editor that counts its deletions; nothing else.
class CCountingEditor : public Testing::CPluginEditorDouble {
public:
    ~CCountingEditor() override { ++s_deleted; }

    static IPluginGUI* Make() { return new CCountingEditor(); }
    // Shared by all editors of this class and not reset between tests, so a test compares it with
    // a value taken beforehand.
    static inline int s_deleted = 0;
};

// Gives the editor layer's maker back however a test ends.
struct SEditorMaker {
    explicit SEditorMaker(PluginEditorMaker maker) { SetPluginEditorMaker(maker); }
    // Installs CreatePluginGUI whatever maker was there before, so an inner SEditorMaker would not
    // give an outer one its maker back.
    ~SEditorMaker() { SetPluginEditorMaker(&CreatePluginGUI); }
};

// The description a host adapter builds for a new instance, calling the product in its order.
AudioPluginDescription DescribeInstance() {
    AudioPluginDescription description;
    description.filter = CreateFilter();
    // Uses the maker installed now; with a null maker the description holds a null editor.
    description.editor = CreateGUI();
    description.productInfo = &GetPluginProductInfo();
    description.packageInfo = &GetPackageInfo();
    description.defaultOutputRefreshRate = GetPluginOutputRefreshRate();
    GetPluginOptions(description.options);
    return description;
}

TEST(WahPluginDefinitionTest, OptionsOverwriteEveryFieldOfTheRecord) {
    AudioPluginOptions options;
    int builtIn = 0;
    // Every field starts at a value other than the expected one, so a field that GetPluginOptions
    // skips fails its check: the history size must go from 3 to 128, and the pointer from a local
    // variable to null.
    options.stateEnabled = false;
    options.undoHistorySize = 3;
    options.editorOption1 = false;
    options.defaultPresetMode = 0;
    options.hasCpuMeter = true;
    options.editorOption2 = false;
    options.editorOption3 = false;
    options.editorOption4 = false;
    options.editorOption5 = true;
    options.editorOption6 = true;
    options.customPropertiesOnMainThread = true;
    options.programRequestsOnMainThread = true;
    options.ioConfigurationSelectable = true;
    options.builtInPlugin = &builtIn;

    EXPECT_EQ(&GetPluginOptions(options), &options);
    EXPECT_TRUE(options.stateEnabled);
    EXPECT_EQ(options.undoHistorySize, 128);
    EXPECT_TRUE(options.editorOption1);
    EXPECT_EQ(options.defaultPresetMode, 2);
    EXPECT_FALSE(options.hasCpuMeter);
    EXPECT_TRUE(options.editorOption2);
    EXPECT_TRUE(options.editorOption3);
    EXPECT_TRUE(options.editorOption4);
    EXPECT_FALSE(options.editorOption5);
    EXPECT_FALSE(options.editorOption6);
    EXPECT_FALSE(options.customPropertiesOnMainThread);
    EXPECT_FALSE(options.programRequestsOnMainThread);
    EXPECT_FALSE(options.ioConfigurationSelectable);
    EXPECT_EQ(options.builtInPlugin, nullptr);
}

TEST(WahPluginDefinitionTest, PackageIsNamedAfterTheMakerAndTheProduct) {
    const IPackageInfo& info = GetPackageInfo();
    EXPECT_STREQ(info.GetVendor(), "Orvalis Audio");
    EXPECT_STREQ(info.GetName(), "Orvalis's Fenno Wah");
    EXPECT_STREQ(info.GetAdditionalText(), "");
    // DescribeInstance keeps this address, so each call must give the same object.
    EXPECT_EQ(&info, &GetPackageInfo());
}

TEST(WahPluginDefinitionTest, EditorComesFromTheInstalledEditorLayer) {
    // The library's editor layer installed its skin editor when it loaded.
    {
        const std::unique_ptr<IPluginGUI> editor(CreateGUI());
        // The cast also gives null for a null editor, so this covers both a missing editor and one
        // of another type.
        EXPECT_NE(dynamic_cast<CAudioPluginSkinGUI*>(editor.get()), nullptr);
    }
    {
        // Declared before the editors, so they are deleted before the usual maker returns.
        SEditorMaker maker(&CCountingEditor::Make);
        const std::unique_ptr<IPluginGUI> a(CreateGUI());
        const std::unique_ptr<IPluginGUI> b(CreateGUI());
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        // Each call makes an editor of its own, since each caller owns and deletes what it gets.
        EXPECT_NE(a, b);
        EXPECT_NE(dynamic_cast<CCountingEditor*>(a.get()), nullptr);
    }
    {
        SEditorMaker none(nullptr);
        EXPECT_EQ(CreateGUI(), nullptr);
    }
}

TEST(WahPluginDefinitionTest, AnInstanceBuiltFromTheDefinitionIsTheWah) {
    // Without an editor, with one that only counts, and with the editor layer's own.
    for (PluginEditorMaker editorMaker :
         {PluginEditorMaker{nullptr}, &CCountingEditor::Make, &CreatePluginGUI}) {
        // Must come before DescribeInstance, which creates the editor.
        SEditorMaker maker(editorMaker);
        const int deleted = CCountingEditor::s_deleted;
        {
            // The inner scope destroys the instance before the deletions are counted below.
            CAudioPluginInternalsBase instance(DescribeInstance(), "AAX", nullptr);
            const auto& params = instance.GetParamsInfo();
            // 23 parameters, so the last index is 22, read below as "Phase".
            ASSERT_EQ(params.GetCount(), 23);
            EXPECT_STREQ(params.GetItem(0)->GetName(), "Bypass");
            EXPECT_STREQ(params.GetItem(1)->GetName(), "In Gain");
            EXPECT_STREQ(params.GetItem(22)->GetName(), "Phase");
            double locked = 0.0;
            EXPECT_TRUE(DataModel::ReadMetadataNumber(params.GetItem(2)->GetObjectsFactory(),
                                                      "locked", locked));
            EXPECT_EQ(locked, 1.0);
            EXPECT_STREQ(instance.GetProductInfo()->GetShortName(), "OV Fenno Wah");
            const PluginGUITable& table = instance.GetGUIConnections().GetTable();
            ASSERT_NE(table.packageInfo, nullptr);
            EXPECT_STREQ(table.packageInfo->GetName(), "Orvalis's Fenno Wah");
            instance.Shutdown();
        }
        // The comparison on the right counts as 1 or 0: the instance must delete its counting
        // editor exactly once, and the other two rounds must add no deletion.
        EXPECT_EQ(CCountingEditor::s_deleted - deleted, editorMaker == &CCountingEditor::Make);
    }
}

} // namespace
