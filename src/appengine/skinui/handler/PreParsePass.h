#pragma once

namespace Tovik::Containers {
class IConstNamedAttributes;
} // namespace Tovik::Containers

namespace Tovik::AppEngine {

class CCustomWidgetFactoryEntry;
class CSkinModelFactory;
class CSkinParser;
class CSkinUIElementsHandler;

// Registers with the parser the pre-parse handlers of the widget tags: each marks, in the
// loader's required objects, the model names its element refers to ("param_id", "string_id",
// the drag and drop ids and the "alive" of drop targets, a 3D view's persistent viewpoint...)
// and always succeeds. The handlers borrow the loader, which must outlive the parser's
// registrations; the parser owns them.
void RegisterWidgetPreParseHandlers(CSkinParser& parser, CSkinModelFactory& loader,
                                    CSkinUIElementsHandler& handler);
// TIML_WIDGET: the drag and drop marks, then the names the embedded document refers to (pre-parsed
// through a temporary sub-skin widget) marked in this skin's list. False when the embedded
// document cannot be pre-parsed or would embed itself.
bool PreParseSubSkin(CSkinUIElementsHandler& handler,
                     const Containers::IConstNamedAttributes& attributes);

// The pre-parse handler of a custom widget tag: the drag and drop marks, then the entry's
// pre-parse of the widget. The entry must outlive the parser's registration.
void RegisterCustomWidgetPreParse(CSkinParser& parser, CSkinModelFactory& loader,
                                  const CCustomWidgetFactoryEntry& entry);

} // namespace Tovik::AppEngine
