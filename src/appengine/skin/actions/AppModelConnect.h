#pragma once

#include "appengine/skin/actions/CustomAction.h"
#include "core/Command.h"

#include <functional>

namespace Tovik::AppEngine {

class CSkinModelFactory;

// The model a custom action or widget links to in the build pass: the loader's objects and the
// services of its target model. With an unlink callback (a custom action's Unlink), every object
// found is watched by the loader's target watcher: when one leaves the objects dictionary, the
// callback runs while the object is still alive, so that whoever linked lets go of everything it
// found. Lives for one Link call; the loader is borrowed, and whatever the callback reaches must
// live as long as the loader's target model keeps its watcher.
class CLinkAppModel : public IAppModelConnect {
public:
    explicit CLinkAppModel(CSkinModelFactory& appModel, std::function<void()> unlink = {})
        : m_appModel(appModel)
        , m_unlink(std::move(unlink)) {}

    Runtime::IDynamicObject* GetObject(const char* identifier) override;
    System::IThreadInvoker* GetThreadInvoker() override;
    System::ITimerProvider* GetTimerProvider() override;

private:
    CSkinModelFactory& m_appModel;
    std::function<void()> m_unlink;
};

// The model a custom action links to in the pre-parse pass: no object exists yet, so every
// identifier asked for is added to the loader's required objects and answered with null.
class CPreProAppModel : public IAppModelConnect {
public:
    explicit CPreProAppModel(CSkinModelFactory& appModel)
        : m_appModel(appModel) {}

    Runtime::IDynamicObject* GetObject(const char* identifier) override;
    System::IThreadInvoker* GetThreadInvoker() override;
    System::ITimerProvider* GetTimerProvider() override;

private:
    CSkinModelFactory& m_appModel;
};

// The link step of one published custom action: links it to the built model while it reports
// to the loader's log, then gives back the action's previous log. Borrows the loader and the
// action (its model action owns it); queued on the loader's link list, which owns it.
class CCustomActionConnect : public Core::TIReturnCommand<bool> {
public:
    CCustomActionConnect(CSkinModelFactory& appModel, ICustomAction& action)
        : m_appModel(appModel)
        , m_action(action) {}

    bool Execute() override;

private:
    CSkinModelFactory& m_appModel;
    ICustomAction& m_action;
};

} // namespace Tovik::AppEngine
