/*
 * Gives skin tests a factory that loads skin files from a private temporary folder into a test
 * host, and ways to inspect what came out. A build passes its windows, native widgets and root
 * cells to CRecordingSkinData, which notes each pointer and then hands it to the normal skin data.
 * CSkinElementsFixture wires host, data, parser, resources and factory together, writes and loads
 * the files, and searches the resulting widget tree, model and log.
 */
#pragma once

#include "../../gui/widgets/ChildWidgetSupport.h"
#include "SkinUITestSupport.h"
#include "appengine/skin/model/SkinModelInterface.h"
#include "appengine/skinui/SkinUIFactory.h"
#include "core/log/MemMessageLog.h"
#include "core/threads/ThreadTestSupport.h"
#include "datamodel/capture/Forward.h"
#include "graphics/widgets/ResourcesManager.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace SkinUITest {

// Skin data that also lists the windows and native widgets a build hands over.
class CRecordingSkinData : public Tovik::AppEngine::CGUISkinData {
public:
    using CGUISkinData::CGUISkinData;
    // Recording comes in addition to the base call, which must stay so that the skin data still
    // receives the window as usual.
    void AddWindow(Tovik::GUI::ISystemObjectDestroy* window) override {
        windows.push_back(window);
        CGUISkinData::AddWindow(window);
    }
    void AddWidget(Tovik::GUI::IWidget* widget) override {
        widgets.push_back(widget);
        CGUISkinData::AddWidget(widget);
    }
    template <class T>
    std::vector<T*> Windows() const {
        // Keeps the order in which the build handed the windows over and skips those that are not
        // a T.
        std::vector<T*> found;
        for (auto* window : windows)
            if (auto* typed = dynamic_cast<T*>(window))
                found.push_back(typed);
        return found;
    }
    template <class T>
    std::vector<T*> NativeWidgets() const {
        std::vector<T*> found;
        for (auto* widget : widgets)
            if (auto* typed = dynamic_cast<T*>(widget))
                found.push_back(typed);
        return found;
    }
    void AddRootLayoutCell(Tovik::Layout::ILayoutCell* cell) override {
        rootCells.push_back(cell);
        CGUISkinData::AddRootLayoutCell(cell);
    }
    // Empties only these lists; the base data is untouched. Unloading does not empty them, so call
    // this before searching again once recorded objects are gone, as the casts would read dead
    // pointers.
    void Forget() {
        windows.clear();
        widgets.clear();
        rootCells.clear();
    }

    // Plain pointers used for lookup; the recorder never deletes through them.
    std::vector<Tovik::GUI::ISystemObjectDestroy*> windows;
    std::vector<Tovik::GUI::IWidget*> widgets;
    // The top-level layout cells of the builds.
    std::vector<Tovik::Layout::ILayoutCell*> rootCells;
};

// A skin factory loading into a test host, with a folder for the skin's files.
class CSkinElementsFixture : public WidgetTest::CFixture {
protected:
    CSkinElementsFixture() {
        // The process id keeps test programs running side by side apart. Tests within one process
        // reuse the folder, so leftovers are removed first.
        folder = std::filesystem::temp_directory_path() /
                 ("tovik-skin-elements-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        host.data = &data;
        factory = std::make_unique<Tovik::AppEngine::CSkinUIFactory>(&log, &parser, &host,
                                                                     &resources, nullptr);
    }
    ~CSkinElementsFixture() override {
        // The factory holds the addresses of the log, parser, host and resources, so it goes
        // first; the data is unloaded before the resources are released.
        factory.reset();
        data.Unload();
        resources.ReleaseResources(true);
        std::filesystem::remove_all(folder);
    }
    // A skin file in the test's folder, so that the files it names are found beside it.
    bool LoadFile(const std::string& text, const char* name = "skin.txt") {
        const std::filesystem::path path = folder / name;
        // The temporary stream closes here, so the text is on disk before the factory opens it. An
        // existing file of the same name is overwritten.
        std::ofstream(path) << text;
        const bool result = factory->LoadFromFile(path.c_str(), nullptr);
        // Resets the factory after success and failure alike, so one fixture can load several
        // files. The data is not unloaded, so earlier objects remain unless the test removes them.
        factory->ResetState();
        return result;
    }
    // The light widgets of that class, depth first in document order.
    template <class T>
    std::vector<T*> Widgets() {
        std::vector<T*> found;
        Collect(host.content, found);
        return found;
    }
    template <class T>
    static void Collect(Tovik::GUI::ILightWidget& root, std::vector<T*>& found) {
        std::unique_ptr<Tovik::Containers::IIterator<Tovik::GUI::ILightWidget>> it(
            root.CreateChildrenIterator());
        // A match is added before its children, and the search also descends into widgets that do
        // not match. The root itself is not tested.
        for (it->First(); !it->IsEnd(); it->Next()) {
            if (auto* widget = dynamic_cast<T*>(it->GetCurrent()))
                found.push_back(widget);
            Collect(*it->GetCurrent(), found);
        }
    }
    Tovik::DataModel::ICaptureParam* Param(const char* id) {
        return data.GetModel().GetObjects().GetTypedObject<Tovik::DataModel::ICaptureParam>(id,
                                                                                            false);
    }
    std::vector<std::string> Errors() const {
        // The texts are copied, so they stay valid after the log is cleared. Messages from all
        // loads since the last clear are included.
        std::vector<std::string> texts;
        for (const auto& message : log.GetMessages())
            if (message.type == 0)
                texts.emplace_back(static_cast<const char*>(message.text));
        return texts;
    }

    Tovik::Test::CQueueInvoker modelInvoker;
    Tovik::CoreUtilities::CMemMessageLog log;
    CTestSkinWidget host;
    // Declared after the invoker and log it is given, so both exist when it is built and outlive
    // it.
    CRecordingSkinData data{nullptr, &modelInvoker, nullptr, &log};
    Tovik::AppEngine::CSkinParser parser{&log};
    Tovik::GUI::CResourcesManager resources;
    std::unique_ptr<Tovik::AppEngine::CSkinUIFactory> factory;
    std::filesystem::path folder;
};

} // namespace SkinUITest
