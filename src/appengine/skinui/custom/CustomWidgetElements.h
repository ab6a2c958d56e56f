#pragma once

#include "appengine/skin/actions/AppModelConnect.h"
#include "appengine/skinui/custom/CustomWidget.h"
#include "core/Command.h"

#include <cstring>
#include <functional>
#include <string>
#include <utility>

namespace Tovik::AppEngine {

class CCustomWidgetWrapper;
class CSkinModelFactory;
class CSkinUIElementsHandler;

// One factory registered under an element tag with a skin UI elements handler, which keeps the
// entries in registration order. Deletes an owned factory with itself.
class CCustomWidgetFactoryEntry {
public:
    CCustomWidgetFactoryEntry(const char* tag, const ICustomWidgetFactory* factory, bool owned,
                              CSkinUIElementsHandler& handler)
        : m_factory(factory)
        , m_owned(owned)
        , m_handler(handler)
        , m_tag(tag ? tag : "") {}
    ~CCustomWidgetFactoryEntry() {
        if (m_owned)
            delete m_factory;
    }
    CCustomWidgetFactoryEntry(const CCustomWidgetFactoryEntry&) = delete;
    CCustomWidgetFactoryEntry& operator=(const CCustomWidgetFactoryEntry&) = delete;

    const char* GetTag() const { return m_tag.c_str(); }
    // Pre-parse pass: the widget is made, linked with a recording connection (so the model
    // learns the names it will ask for), unlinked and deleted. False when no widget is made.
    bool OnCustomWidgetPreParse(const Containers::IConstNamedAttributes& attributes) const;
    // Build pass: the widget is made, wrapped, sized and inserted; its link is queued with the
    // model's links and its unlink with the model's disconnections. False when no widget is
    // made.
    bool OnCustomWidgetBuild(const Containers::IConstNamedAttributes& attributes) const;

private:
    const ICustomWidgetFactory* m_factory;
    bool m_owned;
    CSkinUIElementsHandler& m_handler;
    std::string m_tag;
};

// The link connection of the pre-parse pass: every object asked for is noted and answered null.
class CPreProGuiConnect : public IAppGuiConnect {
public:
    CPreProGuiConnect(CSkinModelFactory& model, IAppGuiNotifier& notifier)
        : m_model(model)
        , m_notifier(notifier) {}
    Runtime::IDynamicObject* GetObject(const char* identifier) override {
        return m_model.GetObject(identifier);
    }
    System::IThreadInvoker* GetThreadInvoker() override { return m_model.GetThreadInvoker(); }
    System::ITimerProvider* GetTimerProvider() override { return m_model.GetTimerProvider(); }
    IAppGuiNotifier* GetGuiNotifier() override { return &m_notifier; }

private:
    CPreProAppModel m_model;
    IAppGuiNotifier& m_notifier;
};

// The link connection of the build pass: the model's objects.
class CLinkGuiConnect : public IAppGuiConnect {
public:
    // unlink runs when an object the widget was given leaves the objects dictionary, except the
    // object named unwatched (one that is there for the length of the link only).
    CLinkGuiConnect(CSkinModelFactory& model, IAppGuiNotifier& notifier,
                    std::function<void()> unlink = {}, const char* unwatched = nullptr)
        : m_model(model, std::move(unlink))
        , m_unwatched(model)
        , m_unwatchedName(unwatched)
        , m_notifier(notifier) {}
    Runtime::IDynamicObject* GetObject(const char* identifier) override {
        if (identifier && m_unwatchedName && std::strcmp(identifier, m_unwatchedName) == 0)
            return m_unwatched.GetObject(identifier);
        return m_model.GetObject(identifier);
    }
    System::IThreadInvoker* GetThreadInvoker() override { return m_model.GetThreadInvoker(); }
    System::ITimerProvider* GetTimerProvider() override { return m_model.GetTimerProvider(); }
    IAppGuiNotifier* GetGuiNotifier() override { return &m_notifier; }

private:
    CLinkAppModel m_model;
    CLinkAppModel m_unwatched;
    const char* m_unwatchedName;
    IAppGuiNotifier& m_notifier;
};

// The link step of one built custom widget: "tovikUI.current_widget" names the widget's host
// widget for the length of the Link call only (removed whatever Link answers), and the widget
// reports to the model's log meanwhile. Borrows the loader and the wrapper; owned by the
// loader's link list.
class CCustomWidgetConnect : public Core::TIReturnCommand<bool> {
public:
    CCustomWidgetConnect(CSkinModelFactory& model, CCustomWidgetWrapper& wrapper)
        : m_model(model)
        , m_wrapper(wrapper) {}
    bool Execute() override;

private:
    CSkinModelFactory& m_model;
    CCustomWidgetWrapper& m_wrapper;
};

} // namespace Tovik::AppEngine
