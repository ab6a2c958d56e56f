// The ends of COLLECTION and FOREACH among the widgets of a skin: the recorded content becomes
// a UI item factory, handed to the collection that the model loader's begin created.

#include "appengine/skinui/collections/CollectionElements.h"

#include "appengine/skinui/collections/SkinUICollectionItemFactory.h"

#include "appengine/skin/reader/ParsedTemplate.h"
#include "appengine/skinui/widget/SkinUI.h"

#include <memory>

namespace Tovik::AppEngine {

namespace {

using AttachItemFactory = bool (CSkinModelFactory::*)(ISkinCollectionItemFactory*);

// The end of the element, with the loader's attach operation of its kind.
bool EndCollection(CSkinUIElementsHandler& handler, AttachItemFactory attach) {
    CSkinParser& reader = handler.GetParser();
    CSkinModelFactory& loader = handler.GetModelLoader();
    void* owner = nullptr;
    std::unique_ptr<IParsedTemplate> content(reader.EndContentRecording(owner));
    // Without a body the collection gets no factory, but it is no longer the open one.
    if (!HasItemContent(content.get()))
        return (loader.*attach)(nullptr);
    ISkinUI* parent = handler.GetParent() ? handler.GetParent() : &handler.GetHost();
    auto* factory = new CSkinUICollectionItemFactory(
        parent, content.release(), handler.GetResourcesManager(), handler.CaptureCurrentState(),
        reader.CreateContextCopy(loader.GetImportFlags()));
    factory->GetCustomActionFactories().AddClones(loader.GetCustomActionFactories());
    factory->SetAnchorCell(handler.InsertAnchorCell());
    return (loader.*attach)(factory);
}

class CCollectionEndCommand : public Core::TIReturnCommand<bool> {
public:
    CCollectionEndCommand(CSkinUIElementsHandler& handler, AttachItemFactory attach)
        : m_handler(handler)
        , m_attach(attach) {}
    bool Execute() override { return EndCollection(m_handler, m_attach); }

private:
    CSkinUIElementsHandler& m_handler;
    AttachItemFactory m_attach;
};

} // namespace

void RegisterCollectionEndHandlers(CSkinParser& parser, CSkinUIElementsHandler& handler) {
    parser.RegisterEndElementHandler(
        "COLLECTION",
        new CCollectionEndCommand(handler, &CSkinModelFactory::AttachCollectionItemFactory));
    parser.RegisterEndElementHandler(
        "FOREACH",
        new CCollectionEndCommand(handler, &CSkinModelFactory::AttachForEachItemFactory));
}

} // namespace Tovik::AppEngine
