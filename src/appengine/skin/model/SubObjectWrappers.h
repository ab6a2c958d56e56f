/*
 * Gives short names to specializations of two wrapper templates, a const one with a single value
 * type and an editable one with two. Each alias combines the interface the value is read from, the
 * interface and class that describe the published value, and the value type. CStringLength is a
 * small adapter that gives a string object an int getter, so that its length can be wrapped like
 * the other values. A new alias needs a matching extern declaration at the end and an
 * instantiation in the source file to be compiled once like the rest.
 */
#pragma once

#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/info/Action.h"
#include "datamodel/info/ParamInfo.h"
#include "datamodel/info/StringInfo.h"
#include "datamodel/wrappers/CaptureValueWrapper.h"

// The value wrappers through which the skin model publishes the descriptions of its objects
// (default, range, unit, name), the length of a text and the running state of an action as
// model values of their own. Compiled once in SubObjectWrappers.cpp.

namespace Tovik::AppEngine {

// The length in bytes of a string object's current value (0 for a null value); the string is
// borrowed and must outlive it.
class CStringLength {
public:
    // Stores the pointer without reading the string. Null is accepted here because GetLength tests
    // for it on each call.
    explicit CStringLength(const DataModel::IConstCaptureString* string)
        : m_string(string) {}
    int GetLength() const;

private:
    // Copies of this object share the pointer, so the string must outlive them too.
    const DataModel::IConstCaptureString* m_string;
};

using CParamInfoValue =
    DataModel::TConstCaptureValueWrapper<DataModel::Objects::IConstParamInfo,
                                         DataModel::Objects::IConstParamInfo,
                                         DataModel::Objects::CParamInfo, double>;
using CEditableParamInfoValue =
    DataModel::TCaptureValueWrapper<DataModel::Objects::IParamInfo,
                                    DataModel::Objects::IConstParamInfo,
                                    DataModel::Objects::CParamInfo, double, double>;
using CParamUnitValue =
    DataModel::TConstCaptureValueWrapper<DataModel::Objects::IConstParamInfo,
                                         DataModel::Objects::IConstStringInfo,
                                         DataModel::Objects::CStringInfo, const char*>;
using CEditableParamUnitValue =
    DataModel::TCaptureValueWrapper<DataModel::Objects::IParamInfo,
                                    DataModel::Objects::IConstStringInfo,
                                    DataModel::Objects::CStringInfo, const char*, const char*>;
using CObjectNameValue =
    DataModel::TConstCaptureValueWrapper<DataModel::IConstObjectInfo,
                                         DataModel::Objects::IConstStringInfo,
                                         DataModel::Objects::CStringInfo, const char*>;
using CEditableObjectNameValue =
    DataModel::TCaptureValueWrapper<DataModel::IObjectInfo, DataModel::Objects::IConstStringInfo,
                                    DataModel::Objects::CStringInfo, const char*, const char*>;
using CStringDefaultValue =
    DataModel::TConstCaptureValueWrapper<DataModel::Objects::IConstStringInfo,
                                         DataModel::Objects::IConstStringInfo,
                                         DataModel::Objects::CStringInfo, const char*>;
using CStringLengthValue =
    DataModel::TConstCaptureValueWrapper<CStringLength, DataModel::Objects::IConstParamInfo,
                                         DataModel::Objects::CParamInfo, int>;
using CActionRunningValue =
    DataModel::TConstCaptureValueWrapper<DataModel::Objects::IConstAction,
                                         DataModel::Objects::IConstParamInfo,
                                         DataModel::Objects::CParamInfo, bool>;

} // namespace Tovik::AppEngine

namespace Tovik::DataModel {

// Including files do not instantiate the non-inline members themselves but link to the copy in the
// source file. If an entry stays here while its counterpart there is removed or gets different
// arguments, code that uses those members fails to link.
extern template class TConstCaptureValueWrapper<Objects::IConstParamInfo, Objects::IConstParamInfo,
                                                Objects::CParamInfo, double>;
extern template class TCaptureValueWrapper<Objects::IParamInfo, Objects::IConstParamInfo,
                                           Objects::CParamInfo, double, double>;
// The source is a parameter's description, but the published value is text, so a string
// description goes with it instead of a parameter one.
extern template class TConstCaptureValueWrapper<Objects::IConstParamInfo, Objects::IConstStringInfo,
                                                Objects::CStringInfo, const char*>;
extern template class TCaptureValueWrapper<Objects::IParamInfo, Objects::IConstStringInfo,
                                           Objects::CStringInfo, const char*, const char*>;
extern template class TConstCaptureValueWrapper<IConstObjectInfo, Objects::IConstStringInfo,
                                                Objects::CStringInfo, const char*>;
extern template class TCaptureValueWrapper<IObjectInfo, Objects::IConstStringInfo,
                                           Objects::CStringInfo, const char*, const char*>;
// The same interface serves twice: as the source of the text and as the description of the
// published value.
extern template class TConstCaptureValueWrapper<
    Objects::IConstStringInfo, Objects::IConstStringInfo, Objects::CStringInfo, const char*>;
// The int matches the return type of GetLength; change both together, along with the alias and the
// instantiation.
extern template class TConstCaptureValueWrapper<AppEngine::CStringLength, Objects::IConstParamInfo,
                                                Objects::CParamInfo, int>;
// A bool is described by the parameter classes, as the double and int values are; only the const
// char* values use the string ones.
extern template class TConstCaptureValueWrapper<Objects::IConstAction, Objects::IConstParamInfo,
                                                Objects::CParamInfo, bool>;

} // namespace Tovik::DataModel
