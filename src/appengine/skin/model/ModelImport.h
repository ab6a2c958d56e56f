#pragma once

namespace Tovik::Core {
class ICommand;
class IValueChangedEventProvider;
} // namespace Tovik::Core

namespace Tovik::DataModel {
class IConstObjectInfo;
} // namespace Tovik::DataModel

namespace Tovik::Runtime {
class INamedObjectsFactory;
} // namespace Tovik::Runtime

namespace Tovik::System {
class IThreadInvoker;
} // namespace Tovik::System

namespace Tovik::AppEngine {

class ISkinModel;
class ISkinModelExposure;

// Taking the objects of one skin model into another. Every name is prefixed with the source
// model's name and a dot (the bare name for a model without a name) and passes the exposure
// filter first (null: every name). Imported objects stay the source's (it must outlive the
// target); entries, proxies and helpers that these functions create belong to the target. A
// refused addition (a taken name) makes the result false without stopping the others. Called on
// the target model's thread; not for the audio thread.

// The source's exported objects, as they are: both models live on the same thread.
bool ImportModelObjects(ISkinModel& target, ISkinModel& source, ISkinModelExposure* exposure);
// Every object of the source, except the names the exclusion list accepts (null: none).
bool ImportAllModelObjects(ISkinModel& target, ISkinModel& source, ISkinModelExposure* exposure,
                           ISkinModelExposure* exclusion);
// A model of another thread: when it has a name the filter accepts, an entry under that name
// offering the worker model and a factory of multi-thread proxies over all its objects; then a
// multi-thread proxy of each of its exported objects, the writable kind when the object is
// writable. The worker must outlive the target's entries.
bool ExposeWorkerModel(ISkinModel& target, ISkinModel& worker, ISkinModelExposure* exposure);
// Removes from the target each name of the source's objects, but only where the target's entry
// holds the very object the source holds under that name: an entry of the same name that belongs
// to someone else stays.
void RemoveModelObjects(ISkinModel& target, ISkinModel& source);

// For each metadata value of the described object (and, recursively, of the metadata of its
// metadata) that is a serializable value: hands the value's change event provider to the model
// and connects each non-null command to it through a helper the model owns; the model deletes
// both when it is cleared. Nothing happens when both commands are null. The model's thread.
void ConnectMetadataChangeCommands(ISkinModel& model, const DataModel::IConstObjectInfo& info,
                                   Core::ICommand* first, Core::ICommand* second);
// A metadata item for a model on the client invoker's thread: when the metadata set can, the
// item notifies its listeners on that thread, whichever thread changes the value; otherwise the
// factory's plain item. Given back with the factory's DestroyObject.
void* CreateClientMetadataItem(Runtime::INamedObjectsFactory& factory, const char* name,
                               const char* interfaceGUID, System::IThreadInvoker* client);
// The model deletes the provider (through its virtual destructor) when it is cleared; null is
// held and ignored.
void HandOverValueChangedEventProvider(ISkinModel& model,
                                       Core::IValueChangedEventProvider* provider);
} // namespace Tovik::AppEngine
