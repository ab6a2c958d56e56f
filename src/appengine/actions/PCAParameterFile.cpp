#include "appengine/actions/PCAParameterFile.h"

#include "appengine/actions/PCAActionSupport.h"
#include "core/files/Files.h"
#include "core/text/StringTokenizer.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/info/ParamInfo.h"

#include <tinyxml2.h>

#include <locale>
#include <sstream>
#include <string>

namespace Tovik::AppEngine::ModelActions {

namespace {

// A parameter file is a preset of a few kilobytes; this is far above any.
constexpr std::size_t kMaxFileBytes = 16u * 1024u * 1024u;

// The attribute that the path names below the root element, or null.
const tinyxml2::XMLAttribute* FindAttribute(const tinyxml2::XMLElement* element,
                                            const Core::CCharString& path) {
    Core::CStringTokenizer parts(path, '/');
    parts.First();
    while (element && !parts.IsEnd()) {
        const Core::CCharString part = parts.GetToken();
        parts.Next();
        if (parts.IsEnd())
            return element->FindAttribute(part);
        element = element->FirstChildElement(part);
    }
    return nullptr;
}

double ReadNumber(const char* text) {
    std::istringstream stream(text ? text : "");
    stream.imbue(std::locale::classic());
    double value = 0.0;
    if (!(stream >> value))
        return 0.0;
    return value;
}

} // namespace

bool CPCAParameterFile::Read(const char* fileName, const char* paths,
                             const std::vector<DataModel::IConstCaptureParam*>& params,
                             std::vector<double>& positions, int& fields) {
    fields = 0;
    // Through the bounded reader of regular files: a pipe or a device named in the list would
    // otherwise block the model's thread or never end.
    std::string content;
    tinyxml2::XMLDocument document;
    if (!fileName || System::ReadRegularFile(fileName, kMaxFileBytes, content) != 0 ||
        document.Parse(content.data(), content.size()) != tinyxml2::XML_SUCCESS)
        return false;
    const tinyxml2::XMLElement* root = document.RootElement();

    const Core::CCharString source(paths);
    Core::CStringTokenizer tokens(source, ';');
    for (tokens.First(); !tokens.IsEnd(); tokens.Next(), ++fields) {
        const Core::CCharString& path = tokens.GetToken();
        if (path.IsEmpty())
            continue;
        const auto i = static_cast<std::size_t>(fields);
        const DataModel::IConstCaptureParam* param = i < params.size() ? params[i] : nullptr;
        double value = 0.0;
        if (const tinyxml2::XMLAttribute* attribute = FindAttribute(root, path))
            value = ReadNumber(attribute->Value());
        else if (param)
            value = param->GetInfo().GetDefault();
        positions.push_back(param ? ValueToPosition(*param, value) : value);
    }
    return true;
}

} // namespace Tovik::AppEngine::ModelActions
