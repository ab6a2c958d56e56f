#pragma once

namespace Tovik::AppEngine {

class CSkinModelFactory;
class CSkinParser;

// Registers with the parser the pre-parse handlers of the widget tags: each marks, in the
// loader's required objects, the model names its element refers to ("param_id", "string_id",
// the drag and drop ids and the "alive" of drop targets, a 3D view's persistent viewpoint...)
// and always succeeds. The handlers borrow the loader, which must outlive the parser's
// registrations; the parser owns them. The sub-skin tags are registered by the sub-skins.
void RegisterWidgetPreParseHandlers(CSkinParser& parser, CSkinModelFactory& loader);

} // namespace Tovik::AppEngine
