#pragma once

// The text of the plug-in's state documents and of the files they are written to.

#include "serialization/xml/XmlDataObject.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace Tovik::Testing {

// The document as it prints; empty when it does not print.
inline std::string DocumentText(const Serialization::CXmlDataObject& document) {
    char* text = nullptr;
    document.ToString(text);
    const std::unique_ptr<char[]> owned(text);
    return text ? text : "";
}

// The whole content of a file; empty when it cannot be read.
inline std::string FileText(const std::string& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

} // namespace Tovik::Testing
