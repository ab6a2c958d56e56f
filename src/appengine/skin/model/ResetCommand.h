#pragma once

#include "core/Command.h"
#include "datamodel/capture/Forward.h"

namespace Tovik::Runtime {
class IDynamicObject;
} // namespace Tovik::Runtime

namespace Tovik::AppEngine {

// Puts a model object back to the default of its description, without a gesture. Over a value
// kind it sets the description's default; over an objects group it resets every member in the
// group's order (ResetObject), nested groups included. Each group is reset once per walk: one
// met again (a group holding itself, directly or through other groups, or shared by two) is
// skipped, so the walk ends. Holds the target, not owned; runs on the model's thread.
template <class T>
class TResetCommand : public Core::ICommand {
public:
    explicit TResetCommand(T* target)
        : m_target(target) {}
    void Execute() override;

private:
    T* m_target;
};

template <>
void TResetCommand<DataModel::IObjectsGroup>::Execute();

extern template class TResetCommand<DataModel::ICaptureParam>;
extern template class TResetCommand<DataModel::ICaptureString>;
extern template class TResetCommand<DataModel::ICaptureCurve>;
extern template class TResetCommand<DataModel::ICaptureSurface>;
extern template class TResetCommand<DataModel::ICaptureCustomProperty>;
extern template class TResetCommand<DataModel::IObjectsGroup>;

// Resets any model object by the first of these it offers: objects group, parameter, string,
// custom property, curve, surface. Nothing happens for other objects.
void ResetObject(Runtime::IDynamicObject& object);

// A new reset command over the first of the kinds above that the object offers (the command
// holds that interface, not the dynamic object); null for other objects. Owned by the caller.
Core::ICommand* CreateResetCommand(Runtime::IDynamicObject& object);

} // namespace Tovik::AppEngine
