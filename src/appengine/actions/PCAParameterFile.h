#pragma once

#include "datamodel/capture/Forward.h"

#include <vector>

namespace Tovik::AppEngine::ModelActions {

// Reads the values of a list of parameters from a preset-like XML file. Each field of the
// ";"-separated paths names an attribute: the element names before the last "/" lead from the
// root element down (first child of that name each time), the last part is the attribute ("c"
// alone is an attribute of the root element). An attribute reads as a number in the classic
// locale, text that does not start with one as 0; a path that reaches no attribute gives the
// default of the parameter at the same index (0 without one). Each value becomes a position
// through that parameter's position mapper.
//
// Reads the file on the calling thread; allocates, so never on the audio thread.
class CPCAParameterFile {
public:
    // positions receives one entry per non-empty field; fields counts every field. False, with
    // nothing appended, when the file cannot be loaded as an XML document.
    static bool Read(const char* fileName, const char* paths,
                     const std::vector<DataModel::IConstCaptureParam*>& params,
                     std::vector<double>& positions, int& fields);
};

} // namespace Tovik::AppEngine::ModelActions
