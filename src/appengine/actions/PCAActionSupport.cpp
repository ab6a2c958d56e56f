/*
 * Resolves lists of parameter identifiers, converts between parameter values and positions, wraps
 * a single set in a capture and casts a property's value back to the analysis, so that the actions
 * using these helpers treat nulls and captures alike.
 */
#include "appengine/actions/PCAActionSupport.h"

#include "appengine/actions/PCADataPropertyValue.h"
#include "appengine/skin/actions/CustomAction.h"
#include "core/text/StringTokenizer.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/info/ParamInfo.h"

namespace Tovik::AppEngine::ModelActions {

namespace {

// One body serves both LinkParamList overloads, so lists of const and of writable parameters keep
// the same order and the same nulls.
template <class TParam>
bool LinkParams(IAppModelConnect& model, const char* ids, Core::IMessageLog* log,
                std::vector<TParam*>& params) {
    params.clear();
    params.reserve(10);
    const Core::CCharString source(ids);
    Core::CStringTokenizer tokens(source, ';');
    bool all = true;
    for (tokens.First(); !tokens.IsEnd(); tokens.Next()) {
        TParam* param = model.GetTypedObject<TParam>(tokens.GetToken(), log, "parameter");
        all = all && param;
        // A null is appended too, so that an entry's index stays the index of its field. With
        // "a;b;c" and b unknown the list is {a, null, c}; dropping the null would pair c with the
        // file path meant for b in CPCAParameterFile::Read.
        params.push_back(param);
    }
    return all;
}

} // namespace

bool LinkParamList(IAppModelConnect& model, const char* ids, Core::IMessageLog* log,
                   std::vector<DataModel::IConstCaptureParam*>& params) {
    return LinkParams(model, ids, log, params);
}

bool LinkParamList(IAppModelConnect& model, const char* ids, Core::IMessageLog* log,
                   std::vector<DataModel::ICaptureParam*>& params) {
    return LinkParams(model, ids, log, params);
}

double ValueToPosition(const DataModel::IConstCaptureParam& param, double value) {
    const DataModel::Objects::IParamPositionMapper* mapper = param.GetInfo().GetPositionMapper();
    return mapper ? mapper->ValueToPosition(value) : value;
}

double PositionToValue(const DataModel::IConstCaptureParam& param, double position) {
    const DataModel::Objects::IParamPositionMapper* mapper = param.GetInfo().GetPositionMapper();
    return mapper ? mapper->PositionToValue(position) : position;
}

void SetCaptured(DataModel::ICaptureParam& param, double value) {
    param.BeginCapture();
    param.SetValue(value);
    param.EndCapture();
}

void SetCaptured(DataModel::ICaptureString& string, const char* text) {
    string.BeginCapture();
    string.SetValue(text);
    string.EndCapture();
}

const CPCADataPropertyValue* GetPCAValue(const DataModel::IConstCaptureCustomProperty& property) {
    // The cast from an untyped pointer holds because CPCADataPropertyValue answers its ClassGUID
    // with its own this pointer, so the target type here must stay exactly that class. A null
    // answer stays null.
    return static_cast<const CPCADataPropertyValue*>(
        property.GetValue().GetConstInterface(CPCADataPropertyValue::ClassGUID));
}

} // namespace Tovik::AppEngine::ModelActions
