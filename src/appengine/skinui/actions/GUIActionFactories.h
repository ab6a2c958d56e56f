#pragma once

namespace Tovik::AppEngine {

class ICustomAppModel;

namespace GUIActions {

// Registers the action types that need the user interface (dialogs, message boxes, opening a
// URL or a folder, copying, pasting, loading and saving model objects) with a skin model loader,
// which owns the new factories. A name already registered keeps its first factory. The loading
// thread.
void RegisterGUIActionFactories(ICustomAppModel& loader);

} // namespace GUIActions

} // namespace Tovik::AppEngine
