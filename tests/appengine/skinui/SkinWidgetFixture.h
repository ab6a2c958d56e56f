#pragma once

// A skin widget of 200 x 100 pixels under a child widget of a visible test window, and skin
// files written to temporary paths for it to load (removed with the fixture).

#include "appengine/skin/model/SkinModelInterface.h"
#include "appengine/skinui/widget/GUISkinWidget.h"

#include "../../gui/widgets/ChildWidgetSupport.h"
#include "../../serialization/xml/XmlTestSupport.h"
#include "datamodel/capture/Forward.h"
#include "gui/Forward.h"
#include "gui/widgets/WidgetAdapter.h"
#include "serialization/xml/XmlDataObject.h"
#include "win/Messaging.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace SkinUITest {

// The first light widget of the class under the root, depth first.
template <class T>
T* FindLightWidget(Tovik::GUI::ILightWidget& root) {
    if (auto* found = dynamic_cast<T*>(&root))
        return found;
    std::unique_ptr<Tovik::Containers::IIterator<Tovik::GUI::ILightWidget>> it(
        root.CreateChildrenIterator());
    for (it->First(); !it->IsEnd(); it->Next())
        if (T* found = FindLightWidget<T>(*it->GetCurrent()))
            return found;
    return nullptr;
}

class CSkinWidgetFixture : public WidgetTest::CFixture {
protected:
    // Skin files are named after the prefix, the process and the name given to WriteSkin.
    explicit CSkinWidgetFixture(std::string filePrefix)
        : m_filePrefix(std::move(filePrefix)) {
        top = GuiTest::CreateTestWindow(Tovik::Platform::Win::WS_OVERLAPPEDWINDOW |
                                            Tovik::Platform::Win::WS_VISIBLE,
                                        0, 0, 300, 200);
        widget = std::make_unique<Tovik::AppEngine::CGUISkinWidget>();
        widget->SetSize({200, 100});
    }
    ~CSkinWidgetFixture() override {
        widget.reset();
        parent.DestroySystemObject();
        Tovik::Platform::Win::DestroyWindow(top);
        for (const auto& path : files)
            std::filesystem::remove(path);
    }

    // Creates the parent (once) and the skin widget in it.
    bool Create() {
        if (!parent.IsCreated()) {
            parent.SetSize({300, 200});
            parent.CreateSystemObject(*Tovik::GUI::GetWidgetOrAdapter(top));
        }
        return widget->CreateInParentWidget(parent);
    }

    std::string WriteSkin(const std::string& name, const std::string& text) {
        const auto path = std::filesystem::temp_directory_path() /
                          (m_filePrefix + "-" + std::to_string(getpid()) + "-" + name);
        std::ofstream(path) << text;
        files.push_back(path.string());
        return path.string();
    }

    // A parameter of the loaded skin's model; null when there is none.
    Tovik::DataModel::ICaptureParam* Param(const char* id) {
        return widget->GetSkinData()
            .GetModel()
            .GetObjects()
            .GetTypedObject<Tovik::DataModel::ICaptureParam>(id, false);
    }

    // The skin's state as a preset stores it; empty when the widget does not write it.
    std::string
    StoredState(int mode = Tovik::Serialization::CXmlBaseDataObject::kAttributeMode) const {
        Tovik::Serialization::CXmlDataObject saved("Preset", mode);
        return widget->Serialize(saved) ? Tovik::Serialization::Testing::XmlText(saved) : "";
    }

    Tovik::Platform::Win::HWND top = nullptr;
    WidgetTest::CChildWidget parent;
    std::unique_ptr<Tovik::AppEngine::CGUISkinWidget> widget;
    std::vector<std::string> files;

private:
    std::string m_filePrefix;
};

} // namespace SkinUITest
