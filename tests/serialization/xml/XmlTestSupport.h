#pragma once

// Helpers shared by the XML data object tests.

#include "serialization/xml/XmlDataObject.h"

#include <gtest/gtest.h>

#include <string>

namespace Tovik::Serialization::Testing {

// What every printed document starts with.
inline constexpr const char* kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// The document as the object prints it.
inline std::string XmlText(const CXmlDataObject& object) {
    char* text = nullptr;
    EXPECT_TRUE(object.ToString(text));
    std::string result(text);
    delete[] text;
    return result;
}

} // namespace Tovik::Serialization::Testing
