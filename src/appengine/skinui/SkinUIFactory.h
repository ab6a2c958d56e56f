#pragma once

#include "appengine/skinui/handler/SkinUIElementsHandler.h"

namespace Tovik::Graphics {
class I2DGraphics;
} // namespace Tovik::Graphics

namespace Tovik::AppEngine {

class CModelState;
class ISkinWidget;

// Turns a skin document (root element SKIN) into the widgets of a skin widget: a pre-parse pass
// that marks the model objects the document refers to, then a build pass in which the embedded
// model loader and the element handler read the model and widget parts of the same document
// through one parser. The end of the root element runs the post-open step.
//
// Ownership: the element handler is embedded; the log, the parser and the skin widget are
// borrowed and must outlive the factory (the parser keeps handlers that point into it until its
// handlers are reset). Threads: the skin widget's GUI thread; one load at a time.
class CSkinUIFactory {
public:
    CSkinUIFactory(Core::IMessageLog* log, CSkinParser* parser, ISkinWidget* skinWidget,
                   GUI::IResourcesManager* resources, ISkinUI* parent);
    ~CSkinUIFactory();
    CSkinUIFactory(const CSkinUIFactory&) = delete;
    CSkinUIFactory& operator=(const CSkinUIFactory&) = delete;

    // The model state (may be null) is the loader's for the duration of the parse.
    bool LoadFromFile(const char* path, CModelState* state);
    bool LoadFromString(const char* text, CModelState* state);
    bool PreParseFile(const char* path);
    bool PreParseString(const char* text);
    // A default handler state made current and every stack emptied.
    void ResetState();

    CSkinUIElementsHandler& GetElementsHandler() { return m_handler; }
    ISkinWidget& GetSkinWidget() const { return *m_skinWidget; }
    bool IsPreParsed() const { return m_preParsed; }

    // The root element's build pass.
    bool StartSkin(const Containers::IConstNamedAttributes& attributes);
    bool EndSkin();

private:
    // The root's "right_click_action": none, an action that does nothing, or a model action
    // linked by id; dropped again when the skin unloads.
    void ApplyRightClickAction(const Containers::IConstNamedAttributes& attributes);
    // The graphics behind the skin: its background image, colour, or nothing; autoSize is
    // false for an image drawn at its own size.
    Graphics::I2DGraphics* CreateBackground(const Containers::IConstNamedAttributes& attributes,
                                            bool& autoSize);
    // "window.opacity" and "window.loaded", when the skin refers to them.
    bool PublishWindowObjects(const Containers::IConstNamedAttributes& attributes, double opacity);
    bool PreParseRoot(const Containers::IConstNamedAttributes& attributes);
    void PreparePreParse();
    bool Load(const char* source, bool isFile, CModelState* state);
    void Log(int type, const char* text) const;

    Core::IMessageLog* m_log;
    CSkinParser* m_parser;
    bool m_preParsed = false;
    ISkinWidget* m_skinWidget;
    CSkinUIElementsHandler m_handler;
};

} // namespace Tovik::AppEngine
