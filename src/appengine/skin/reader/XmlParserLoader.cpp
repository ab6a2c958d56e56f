#include "appengine/skin/reader/XmlParserLoader.h"

#include "appengine/skin/reader/XmlParserModule.h"
#include "system/OpenedOnceModule.h"

namespace Tovik::AppEngine::Xml {
namespace {

// Kept open, like its factory, until the process ends: parsers made by the factory may outlive
// this library's static objects, and the XML library cannot be set up a second time.
constinit Platform::TOpenedOnceModule<XmlParserFactoryEntry> g_module(kXmlParserModuleName,
                                                                      kXmlParserFactoryEntry,
                                                                      kXmlParserInterfaceVersion,
                                                                      "the XML parser");

} // namespace

IXmlParserFactory* OpenXmlParserModule(std::string* problem) {
    return g_module.Open(problem);
}

void SetXmlParserModulePath(const std::string& path) {
    g_module.SetPath(path);
}

std::string GetXmlParserModulePath() {
    return g_module.GetPath();
}

} // namespace Tovik::AppEngine::Xml
