#include "appengine/skinui/handler/SkinUIElementsHandler.h"

#include "core/files/Path.h"
#include "graphics/drawing/GraphicResourcesManager.h"
#include "graphics/drawing/SharedImageResource.h"
#include "graphics/widgets/ResourcesManager.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

// The images of the skin's elements: a state image, its mask and its mouse mask, named by
// attributes or found beside the base image (the reader's existence cache asks the file system
// once per path).

namespace Tovik::AppEngine {

namespace {

// The extension of the path's last component, from its last '.'; "" without one. A dot in a
// folder name is never an extension.
const char* LastComponentExtension(const char* path) {
    const char* start = path;
    for (const char* c = path; *c; ++c)
        if (System::IsPathSeparator(*c))
            start = c + 1;
    const char* dot = std::strrchr(start, '.');
    return dot ? dot : "";
}

CSkinParser::NameParts MakeParts(std::initializer_list<const char*> items) {
    CSkinParser::NameParts parts;
    parts.SetSize(static_cast<int>(items.size()), false);
    int i = 0;
    for (const char* item : items)
        parts[i++] = item;
    return parts;
}

} // namespace

void CSkinUIElementsHandler::LoadImageAttribute(const Attributes& attributes,
                                                const CSkinParser::NameParts& parts,
                                                Graphics::ISharedImageResource*& image,
                                                Graphics::I2DDrawer*& mouseMask) {
    image = nullptr;
    mouseMask = nullptr;
    const bool ignoreAllMasks = attributes.IsAttributeTrue("ignore_mask_files");
    const bool maskSearch = !ignoreAllMasks && !attributes.IsAttributeTrue("ignore_mask_file");
    const bool mouseMaskSearch =
        !ignoreAllMasks && !attributes.IsAttributeTrue("ignore_mouse_mask_file");
    const bool opaqueMouseMask = attributes.IsAttributeTrue("opaque_mouse_mask");
    double imageScaling = attributes.GetDoubleAttribute("image_scaling", 1.0);
    // A scale that is not a positive number would ask the resources for an empty or inverted
    // bitmap.
    if (!(imageScaling > 0.0) || !std::isfinite(imageScaling))
        imageScaling = 1.0;

    std::unique_ptr<char[]> imagePath(m_parser->FindPathAttribute(attributes, parts));
    std::unique_ptr<char[]> maskPath;
    if (maskSearch) {
        // Images that carry their own transparency need no mask file, unless the skin asks.
        bool lookForMask = true;
        if (!attributes.IsAttributeFalse("ignore_mask_file") && imagePath && imagePath[0]) {
            const char* extension = LastComponentExtension(imagePath.get());
            lookForMask =
                std::strcmp(extension, ".png") != 0 && std::strcmp(extension, ".svg") != 0;
        }
        if (lookForMask) {
            maskPath.reset(m_parser->FindPathAttribute(attributes, parts, MakeParts({"_mask"})));
        }
    }

    if (!m_resources)
        return;
    Graphics::IGraphicResourcesManager& graphics = m_resources->GetGraphicResources();
    const double scale = GetScale() * imageScaling;
    if (imagePath && imagePath[0]) {
        image = graphics.CreateMaskedImageResource(imagePath.get(), maskPath.get(), scale);
        // A file that is there and gives no image was refused (past the skin's image budget, a
        // document the SVG filter cannot vouch for) or is broken: said with the element's line.
        if (!image && m_parser->FileExists(imagePath.get()))
            LogWarning((std::string("Could not load image ") + imagePath.get()).c_str());
    }
    if (opaqueMouseMask)
        return;

    std::unique_ptr<char[]> mouseMaskPath;
    if (mouseMaskSearch) {
        mouseMaskPath.reset(
            m_parser->FindPathAttribute(attributes, parts, MakeParts({"_mouse", "_mask"})));
    }
    if (image && image->IsTransparent() && !mouseMaskPath)
        mouseMask = graphics.CreateAlphaMaskResource(imagePath.get(), scale);
    else if (mouseMaskPath && mouseMaskPath[0])
        mouseMask = graphics.CreateMaskResource(mouseMaskPath.get(), scale);
}

} // namespace Tovik::AppEngine
