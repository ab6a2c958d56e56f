// The built-in model action types, registered with the skin model loader when the library
// loads, in the order every loader offers them.
#include "appengine/actions/LoadURLAction.h"
#include "appengine/actions/PCAnalyzeAction.h"
#include "appengine/actions/PCProjectAction.h"
#include "appengine/actions/PCSynthesizeAction.h"
#include "appengine/actions/ScanDirectoryAction.h"
#include "appengine/actions/SequenceAction.h"
#include "appengine/skin/loader/ModelActionRegistry.h"

namespace Tovik::AppEngine::ModelActions {

namespace {

template <class TFactory>
ICustomActionFactory* MakeFactory() {
    return new TFactory;
}

const bool g_registered = [] {
    RegisterModelActionFactory("PCAnalyze", &MakeFactory<CPCAnalyzeActionFactory>);
    RegisterModelActionFactory("PCSynthesize", &MakeFactory<CPCSynthesizeActionFactory>);
    RegisterModelActionFactory("PCProject", &MakeFactory<CPCProjectActionFactory>);
    RegisterModelActionFactory("ScanDirectory", &MakeFactory<CScanDirectoryActionFactory>);
    RegisterModelActionFactory("Sequence", &MakeFactory<CSequenceActionFactory>);
    RegisterModelActionFactory("LoadURL", &MakeFactory<CLoadURLActionFactory>);
    return true;
}();

} // namespace

} // namespace Tovik::AppEngine::ModelActions
