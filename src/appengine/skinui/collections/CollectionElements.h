#pragma once

namespace Tovik::AppEngine {

class CSkinParser;
class CSkinUIElementsHandler;

// The build-pass ends of COLLECTION and FOREACH among the widgets of a skin, registered after the
// model loader's own (whose begins they keep): the content recorded since the begin becomes a
// UI item factory, starting from the handler's state where the element stands, and goes to the
// collection the begin created (deleted when the begin failed; none for a content without an
// element). Each end answers true.
void RegisterCollectionEndHandlers(CSkinParser& parser, CSkinUIElementsHandler& handler);

} // namespace Tovik::AppEngine
