/*
 * Puts skin model objects back to their defaults, either at once through ResetObject or later
 * through a command from CreateResetCommand. Both ask an object for its interfaces in the same
 * order and take the first one offered, so the two ways treat an object alike. A value target gets
 * its description's default; a group target walks its members and hands those that are not groups
 * to ResetObject.
 */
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
#include <unordered_set>
#include <vector>

namespace Tovik::AppEngine {

namespace {

template <class T>
Core::ICommand* TryCreate(Runtime::IDynamicObject& object) {
    // Null when the object lacks the interface, which lets CreateResetCommand go on to the next
    // kind.
    T* target = Runtime::QueryInterface<T>(object);
    return target ? new TResetCommand<T>(target) : nullptr;
}

// True means that the object offers T, whether or not its value changed; ResetObject's chain stops
// there.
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
    // Depth first in the groups' order, with a stack of the walk's own, each group once: groups
    // that hold each other or share members end, and a long chain of them takes no stack. A
    // group's members are collected when it is entered: a reset may notify listeners that change
    // the groups.
    struct CFrame {
        std::vector<Runtime::IDynamicObject*> members;
        std::size_t next = 0;
    };
    std::vector<CFrame> frames;
    std::unordered_set<const DataModel::IObjectsGroup*> seen;
    const auto enter = [&](DataModel::IObjectsGroup* group) {
        // With A = {p, B} and B = {q, A}, the walk resets p, then q; A is already in the set when
        // B's turn comes to it, so no frame is pushed and both frames run out.
        if (!seen.insert(group).second)
            return;
        CFrame& frame = frames.emplace_back();
        std::unique_ptr<Containers::IIterator<Runtime::IDynamicObject>> it(
            group->GetObjects().CreateIterator());
        for (it->First(); !it->IsEnd(); it->Next())
            frame.members.push_back(it->GetCurrent());
    };
    enter(m_target);
    while (!frames.empty()) {
        CFrame& top = frames.back();
        if (top.next == top.members.size()) {
            frames.pop_back();
            continue;
        }
        // The index moves on before enter is called: a new frame may reallocate the stack and
        // leave top dangling, so top is not used after this line.
        Runtime::IDynamicObject* member = top.members[top.next++];
        // Groups are caught here, so ResetObject gets the other members and starts no nested walk
        // with a seen set of its own.
        if (auto* group = Runtime::QueryInterface<DataModel::IObjectsGroup>(*member))
            enter(group);
        else
            ResetObject(*member);
    }
}

template class TResetCommand<DataModel::ICaptureParam>;
template class TResetCommand<DataModel::ICaptureString>;
template class TResetCommand<DataModel::ICaptureCurve>;
template class TResetCommand<DataModel::ICaptureSurface>;
template class TResetCommand<DataModel::ICaptureCustomProperty>;
template class TResetCommand<DataModel::IObjectsGroup>;

void ResetObject(Runtime::IDynamicObject& object) {
    // The order decides for an object of several kinds: one that offers both a parameter and a
    // string is reset as a parameter only.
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
