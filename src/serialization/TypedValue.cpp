#include "serialization/TypedValue.h"

namespace Tovik::Serialization::Detail {

namespace {

// Indexed by type code. A function-local static: built once, thread-safely, on first use.
const char* const* TypeNames() {
    static const char* const names[kValueTypeCount] = {
        "None", "Object", "Bool", "Int32", "Float32", "Float64", "String", "Bytes", "Int64"};
    return names;
}

} // namespace

const char* TypeName(int code) {
    return code >= 0 && code < kValueTypeCount ? TypeNames()[code] : TypeNames()[kNone];
}

int FindTypeName(const char* text) {
    if (!text)
        return -1;
    for (int code = 0; code < kValueTypeCount; ++code)
        if (std::strcmp(TypeNames()[code], text) == 0)
            return code;
    return -1;
}

} // namespace Tovik::Serialization::Detail
