/*
 * Ties thirteen action type names to newly allocated factories in a single pass over the loader.
 * Each name is the string under which the loader files the factory, so renaming one here breaks
 * every skin that uses the old name.
 */
#include "appengine/skinui/actions/GUIActionFactories.h"

#include "appengine/actions/OpenDirectoryAction.h"
#include "appengine/skinui/actions/DialogActions.h"
#include "appengine/skinui/actions/ObjectClipboardActions.h"
#include "appengine/skinui/actions/ObjectFileActions.h"

namespace Tovik::AppEngine::GUIActions {

void RegisterGUIActionFactories(ICustomAppModel& loader) {
    loader.AddCustomActionFactory("DisplayColorDialog", new CLaunchColorDialogActionFactory, true);
    loader.AddCustomActionFactory("DisplayFileOpenDialog", new CLaunchFileOpenDialogActionFactory,
                                  true);
    // Open and save get separate factories although both inherit the same attribute reading; they
    // differ in the dialog action that CreateDialogAction returns.
    loader.AddCustomActionFactory("DisplayFileSaveDialog", new CLaunchFileSaveDialogActionFactory,
                                  true);
    loader.AddCustomActionFactory("DisplayFolderSelectDialog",
                                  new CLaunchFolderSelectDialogActionFactory, true);
    loader.AddCustomActionFactory("DisplayMessageBox", new CShowMessageBoxActionFactory, true);
    loader.AddCustomActionFactory("OpenUrl", new COpenURLActionFactory, true);
    // This factory comes from the general actions folder instead of the skin UI one, yet it is
    // registered here because opening a folder involves the desktop.
    loader.AddCustomActionFactory("OpenDirectory", new COpenDirectoryActionFactory, true);
    loader.AddCustomActionFactory("DisplayObjectLoadDialog",
                                  new CLaunchObjectLoadDialogActionFactory, true);
    loader.AddCustomActionFactory("DisplayObjectSaveDialog",
                                  new CLaunchObjectSaveDialogActionFactory, true);
    loader.AddCustomActionFactory("CopyObject", new CCopyObjectActionFactory, true);
    loader.AddCustomActionFactory("PasteObject", new CPasteObjectActionFactory, true);
    loader.AddCustomActionFactory("LoadObject", new CLoadObjectActionFactory, true);
    loader.AddCustomActionFactory("SaveObject", new CSaveObjectActionFactory, true);
}

} // namespace Tovik::AppEngine::GUIActions
