/*
 * Builds a skin model from a file in two parses and puts the plug-in's own objects into the model
 * between them. The pre-parse yields the names the file needs, and that one set filters both the
 * plug-in export and the groups, so the final parse finds the objects already in place.
 * LoadPluginModelFile is handed to SetPluginModelFileLoader by a static initialiser at the end of
 * the file, which lets callers reach it through that registration.
 */
#include "audio/plugingui/export/PluginModelFile.h"

#include "appengine/skin/AppObjectsDictionary.h"
#include "appengine/skin/loader/SkinModelFactory.h"
#include "appengine/skin/model/SkinModelExposure.h"
#include "appengine/skin/model/SkinModelInterface.h"
#include "appengine/skin/reader/SkinParser.h"
#include "audio/plugin/PluginModelDocuments.h"
#include "audio/plugingui/export/ExportPluginObjects.h"
#include "audio/plugingui/export/PluginVariables.h"
#include "core/text/ConstValueIterator.h"
#include "datamodel/capture/ObjectsGroup.h"

#include <memory>
#include <string>
#include <vector>

namespace Tovik::Audio::Plugin {

bool AddGroupObjects(AppEngine::ISkinModel& model, const DataModel::IConstObjectsGroup& group,
                     AppEngine::ISkinModelExposure* filter) {
    const Runtime::IConstDynamicObjectsDictionary& objects = group.GetObjects();
    // The names first: adding to the model could change the group's dictionary when both are
    // one (a group over the model itself).
    std::vector<std::string> names;
    std::unique_ptr<Containers::IConstValueIterator<const char*>> walk(
        objects.CreateNamesIterator());
    // A group that gives no iterator counts as empty, which is a success.
    if (!walk)
        return true;
    for (walk->First(); !walk->IsEnd(); walk->Next())
        if (const char* name = walk->GetValue())
            names.emplace_back(name);

    const char* groupName = group.GetInfo().GetName();
    // Object "gain" of group "amp" becomes "amp.gain"; with a null or empty group name it stays
    // "gain".
    const std::string prefix = groupName && *groupName ? std::string(groupName) + "." : "";
    bool result = true;
    for (const std::string& name : names) {
        Runtime::IDynamicObject* object = objects.GetObject(name.c_str());
        const std::string full = prefix + name;
        // The filter sees the full name, prefix included. A skipped name does not make the result
        // false.
        if (!object || (filter && !filter->IsExposed(full.c_str())))
            continue;
        // The call stands left of && so that it still runs after an earlier name was refused.
        result = model.GetObjects().AddObject(full.c_str(), object, false) && result;
    }
    return result;
}

bool LoadPluginModelFile(const char* path, AppEngine::ISkinModel& model,
                         const IPluginGUIConnections& connections, Core::IMessageLog& log,
                         Core::ICommand* changeCommand, Core::ICommand* valueChangeCommand,
                         const DataModel::IConstObjectsGroup* firstGroup,
                         const DataModel::IConstObjectsGroup* secondGroup, PluginModelSetup setup) {
    if (!path)
        return false;
    // Declared in this order so that the loader goes before the reader it uses, on every path.
    AppEngine::CSkinParser reader(&log);
    AppEngine::CSkinModelFactory loader(&log, &reader, &model, nullptr);
    // Set before the pre-parse so that both passes see the same variables. The cast selects the
    // ICustomAppModel overload.
    DefinePluginVariables(connections, static_cast<AppEngine::ICustomAppModel&>(loader));
    if (setup)
        setup(loader, path);
    if (!loader.PreParseModel(path))
        return false;
    // The filter belongs to the loader, so it can be used only while the loader lives.
    AppEngine::ISkinModelExposure* used = &loader.GetRequiredObjects();
    ExportPluginObjects(connections, model, used, changeCommand, valueChangeCommand, nullptr,
                        nullptr, false);
    // A refused name does not stop the load, as the result of AddGroupObjects is not looked at.
    for (const DataModel::IConstObjectsGroup* group : {firstGroup, secondGroup})
        if (group)
            AddGroupObjects(model, *group, used);
    return loader.ParseModel(path, false);
}

namespace {

// The constant exists for the side effect of its initialiser, which registers the loader during
// static initialisation.
const bool g_registered = [] {
    SetPluginModelFileLoader(&LoadPluginModelFile);
    return true;
}();

} // namespace

} // namespace Tovik::Audio::Plugin
