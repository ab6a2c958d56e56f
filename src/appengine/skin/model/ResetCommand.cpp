#include "appengine/skin/model/ResetCommand.h"

#include "core/runtime/DynamicObject.h"
#include "core/runtime/DynamicObjectsDictionary.h"
#include "core/runtime/Iterator.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/capture/ObjectsGroup.h"
#include "datamodel/info/CurveInfo.h"
#include "datamodel/info/CustomPropertyInfo.h"
#include "datamodel/info/ParamInfo.h"
#include "datamodel/info/StringInfo.h"
#include "datamodel/info/SurfaceInfo.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace Tovik::AppEngine {

namespace {

// The groups whose reset is running on this thread: a group met again is skipped, which ends
// the walk over groups that hold themselves.
thread_local std::vector<const DataModel::IConstObjectsGroup*> t_resettingGroups;

template <class T>
Core::ICommand* TryCreate(Runtime::IDynamicObject& object) {
    T* target = Runtime::QueryInterface<T>(object);
    return target ? new TResetCommand<T>(target) : nullptr;
}

template <class T>
bool TryReset(Runtime::IDynamicObject& object) {
    T* target = Runtime::QueryInterface<T>(object);
    if (!target)
        return false;
    TResetCommand<T>(target).Execute();
    return true;
}

} // namespace

template <class T>
void TResetCommand<T>::Execute() {
    m_target->SetValue(m_target->GetInfo().GetDefault());
}

template <>
void TResetCommand<DataModel::IObjectsGroup>::Execute() {
    auto& resetting = t_resettingGroups;
    if (std::find(resetting.begin(), resetting.end(), m_target) != resetting.end())
        return;
    // Collected first: resetting a member may notify listeners that change the group.
    std::vector<Runtime::IDynamicObject*> members;
    {
        std::unique_ptr<Containers::IIterator<Runtime::IDynamicObject>> it(
            m_target->GetObjects().CreateIterator());
        for (it->First(); !it->IsEnd(); it->Next())
            members.push_back(it->GetCurrent());
    }
    resetting.push_back(m_target);
    try {
        for (Runtime::IDynamicObject* member : members)
            ResetObject(*member);
    } catch (...) {
        resetting.pop_back();
        throw;
    }
    resetting.pop_back();
}

template class TResetCommand<DataModel::ICaptureParam>;
template class TResetCommand<DataModel::ICaptureString>;
template class TResetCommand<DataModel::ICaptureCurve>;
template class TResetCommand<DataModel::ICaptureSurface>;
template class TResetCommand<DataModel::ICaptureCustomProperty>;
template class TResetCommand<DataModel::IObjectsGroup>;

void ResetObject(Runtime::IDynamicObject& object) {
    TryReset<DataModel::IObjectsGroup>(object) || TryReset<DataModel::ICaptureParam>(object) ||
        TryReset<DataModel::ICaptureString>(object) ||
        TryReset<DataModel::ICaptureCustomProperty>(object) ||
        TryReset<DataModel::ICaptureCurve>(object) || TryReset<DataModel::ICaptureSurface>(object);
}

Core::ICommand* CreateResetCommand(Runtime::IDynamicObject& object) {
    Core::ICommand* command = TryCreate<DataModel::IObjectsGroup>(object);
    if (!command)
        command = TryCreate<DataModel::ICaptureParam>(object);
    if (!command)
        command = TryCreate<DataModel::ICaptureString>(object);
    if (!command)
        command = TryCreate<DataModel::ICaptureCustomProperty>(object);
    if (!command)
        command = TryCreate<DataModel::ICaptureCurve>(object);
    if (!command)
        command = TryCreate<DataModel::ICaptureSurface>(object);
    return command;
}

} // namespace Tovik::AppEngine
