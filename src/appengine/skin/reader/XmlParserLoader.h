#pragma once

#include <string>

namespace Tovik::AppEngine::Xml {

class IXmlParserFactory;

// The XML parser module, opened with the first document the skin reader parses and kept until
// the process ends. Null when it cannot be opened (missing, not loadable, of another version):
// problem then says why, the same on every call, and the reason is written to the standard
// error once. Any thread may call it; later calls wait for the first.
IXmlParserFactory* OpenXmlParserModule(std::string* problem = nullptr);

// The module's file: by default tovik-xml.so in the folder of the module that holds this
// library's code. A path puts another in its place (tests name a missing one) until the module
// is first opened; an empty one restores the default. Thread-safe.
void SetXmlParserModulePath(const std::string& path);
std::string GetXmlParserModulePath();

} // namespace Tovik::AppEngine::Xml
