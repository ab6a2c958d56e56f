#pragma once

#include <string>
#include <vector>

namespace Tovik::AppEngine {

// The fields of a ';'-separated list of model object ids, in order. Empty fields are kept (an
// empty list is one empty field), so positions pair up between parallel lists; a null list has
// no fields.
inline std::vector<std::string> SplitIdList(const char* list) {
    std::vector<std::string> fields;
    if (!list)
        return fields;
    std::string field;
    for (const char* p = list;; ++p) {
        if (*p == ';' || *p == '\0') {
            fields.push_back(std::move(field));
            field.clear();
            if (*p == '\0')
                break;
        } else {
            field += *p;
        }
    }
    return fields;
}

} // namespace Tovik::AppEngine
