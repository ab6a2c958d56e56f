#pragma once

// The skin widgets of bench/SkinLoad.cpp: a skin in a widget of its own window, opened as the
// editor opens it, and the same load through a loader whose log stamps the steps.

#include "SkinLoadSupport.h"

#ifdef TOVIK_RESOURCES_BINARY_DIR
#include "support/WahSkinObjects.h"
#endif

#include "appengine/skinui/SkinUIFactory.h"
#include "appengine/skinui/widget/BorrowingObject.h"
#include "appengine/skinui/widget/GUISkinWidget.h"
#include "graphics/widgets/ResourcesManager.h"
#include "gui/widgets/WidgetAdapter.h"
#include "win/Driver.h"
#include "win/Gdi.h"
#include "win/Styles.h"
#include "win/Window.h"

#include <functional>
#include <string>

namespace SkinLoadBench {

namespace Win = Tovik::Platform::Win;

struct SSkin {
    std::string path;
    int width = 0;
    int height = 0;
    // Puts the objects the skin expects from its host into the widget's model (may be empty).
    std::function<void(AppEngine::CGUISkinWidget&)> fillModel;
};

// A skin widget in a top-level window of its own.
struct SSkinWindow {
    SSkinWindow(const SSkin& skin)
        : skin(skin) {
        top = Win::CreateWindowExA(0, "Static", "", Win::WS_POPUP | Win::WS_VISIBLE, 0, 0,
                                   skin.width, skin.height, nullptr, nullptr, nullptr, nullptr);
        widget.SetSize({skin.width, skin.height});
        widget.SetVisible(true);
        created = top != nullptr && widget.CreateSystemObject(*GUI::GetWidgetOrAdapter(top));
    }
    ~SSkinWindow() {
        widget.UnloadSkin();
        widget.DestroySystemObject();
        if (top != nullptr)
            Win::DestroyWindow(top);
    }
    void FillModel() {
        if (skin.fillModel)
            skin.fillModel(widget);
    }
    // As the editor opens it: the names the skin needs first, then the load and the first paint.
    bool Open(Win::CTestDriver& driver) {
        const bool preParsed = widget.PreParseSkinFile(skin.path.c_str()) != nullptr;
        const bool loaded = preParsed && widget.LoadSkinFile(skin.path.c_str(), 1.0);
        driver.Pump();
        Win::UpdateWindow(widget.GetHandle());
        return loaded;
    }
    // The whole skin drawn again and shown, native children included.
    void Repaint() {
        widget.Invalidate({0, 0, skin.width, skin.height});
        Win::RedrawWindow(widget.GetHandle(), nullptr, nullptr,
                          Win::RDW_INVALIDATE | Win::RDW_ALLCHILDREN | Win::RDW_UPDATENOW);
    }

    const SSkin& skin;
    Win::HWND top = nullptr;
    AppEngine::CGUISkinWidget widget;
    bool created = false;
};

// The widget's load replayed through a loader of the benchmark's own, whose log stamps the
// steps; the open list and the alive flag are set as the widget's open sets them.
struct SBreakdown {
    explicit SBreakdown(SSkinWindow& window)
        : window(window)
        , parser(&log)
        , resources(GUI::GetResourcesManager())
        , loader(&log, &parser, &window.widget, &resources, nullptr) {}

    // Adds the times of the steps (ms) to sums; false when the load failed or a step was not
    // seen.
    bool Open(Win::CTestDriver& driver, double (&sums)[6]) {
        AppEngine::CGUISkinWidget& widget = window.widget;
        window.FillModel();
        AppEngine::CGUISkinData& data = widget.GetSkinData();
        AppEngine::ISkinModel& model = data.GetModel();
        model.RemoveObject("tovikUI.widget");
        model.GetObjects().AddObject("tovikUI.widget",
                                     AppEngine::NewBorrowingObject<GUI::IWidget>(&widget), true);
        data.SetZoom(1.0);
        log.Reset();
        const char* path = window.skin.path.c_str();
        const auto t0 = Clock::now();
        bool loaded = loader.PreParseFile(path);
        loaded = loader.LoadFromFile(path, nullptr) && loaded;
        model.SetEnabled(true);
        resources.ReleaseResources(false);
        parser.ResetElementHandlers();
        loader.ResetState();
        data.GetOpenList().SetEnabled(true);
        data.GetOpenList().Execute();
        data.SetLoaded(true);
        const auto t1 = Clock::now();
        driver.Pump();
        Win::UpdateWindow(widget.GetHandle());
        const auto t2 = Clock::now();
        if (!loaded || log.errors != 0 || !log.PhasesComplete())
            return false;
        if (log.ScriptStepsComplete()) {
            ++scriptedLoads;
            scriptSteps[0] += log.Between(CPhaseLog::kScriptTypesStart, CPhaseLog::kStoreStart);
            scriptSteps[1] +=
                log.Between(CPhaseLog::kScriptObjectsStart, CPhaseLog::kScriptCompileStart);
            scriptSteps[2] +=
                log.Between(CPhaseLog::kScriptCompileStart, CPhaseLog::kScriptCompileEnd);
        }
        sums[0] += Milliseconds(t0, log.stamps[CPhaseLog::kBuildStart]);
        sums[1] += log.Between(CPhaseLog::kBuildStart, CPhaseLog::kLinkStart);
        sums[2] += log.Between(CPhaseLog::kLinkStart, CPhaseLog::kLinkEnd);
        sums[3] += log.Between(CPhaseLog::kLinkEnd, CPhaseLog::kPostOpenStart);
        sums[4] += Milliseconds(log.stamps[CPhaseLog::kPostOpenStart], t1);
        sums[5] += Milliseconds(t1, t2);
        return true;
    }

    SSkinWindow& window;
    // The script steps' times (ms) summed over the loads that had them: object types, objects,
    // compilation.
    double scriptSteps[3] = {};
    int scriptedLoads = 0;
    CPhaseLog log;
    AppEngine::CSkinParser parser;
    GUI::CResourcesManagerProxy resources;
    AppEngine::CSkinUIFactory loader;
};

// What the reader reads of a skin: its file, which includes the others, with the variables its
// loader's passes start with.
inline SReaderInput SkinFiles(const SSkin& skin) {
    SReaderInput input;
    input.path = skin.path;
    input.prepare = SetLoaderVariables;
    return input;
}

// The elements the build pass hands to handlers.
inline long long BuildElements(const SSkin& skin) {
    const SReaderInput input = SkinFiles(skin);
    const SPreparedReader prepared(input);
    return prepared.dispatched;
}

#ifdef TOVIK_RESOURCES_BINARY_DIR
// The factory default skin as the build stages it (beside its generated images), with stand-ins
// of the plug-in's objects.
inline const SSkin& WahDefaultSkin() {
    static const SSkin skin = [] {
        SSkin made;
        made.path = std::string(TOVIK_RESOURCES_BINARY_DIR) + "/Skins/default.xml";
        made.width = 800;
        made.height = 600;
        made.fillModel = [](AppEngine::CGUISkinWidget& widget) {
            WahSkinTest::AddWahStandInObjects(widget.GetSkinData().GetModel());
        };
        return made;
    }();
    return skin;
}
#endif

} // namespace SkinLoadBench
