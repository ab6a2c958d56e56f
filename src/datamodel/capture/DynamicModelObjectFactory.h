#pragma once

#include "core/runtime/DynamicObject.h"
#include "datamodel/capture/Forward.h"

#include <memory>

namespace Tovik::System {
class IThreadInvoker;
} // namespace Tovik::System

namespace Tovik::DataModel {

class IDataModelPersistencyPolicy;

namespace Objects {
class ICustomPropertyInitFactory;
} // namespace Objects

// Exposes model objects as dynamic objects, the form in which model dictionaries hold them: the
// exposure answers, by interface GUID, the object's value interface (a writable object answers
// its read-only one too), its change event, its gesture interfaces and its description, and
// offers the value serializers (and, for custom properties, the file loader or saver) made for
// it. Read-only exposures offer nothing that changes the object: no deserializer, no loader.
//
// Each operation takes the object, whether the exposure owns it (deletes it with itself, after
// every serializer and file object it made), and the number of further interfaces the caller
// will add with AddInterface (to size the table). The exposure is a new CDynamicObject that the
// caller owns.
//
// The factory is a small value that owns nothing: the policy (handed to group serializers), the
// initialiser factory (asked for one initialiser per custom-property loader and deserializer)
// and the invoker (on which finished custom-property values are applied) are borrowed, and any
// may be null. Building runs on the caller's thread and touches only new objects; the exposure
// takes no lock (thread safety is the object's). Not for the audio thread.
class CDynamicModelObjectFactory {
public:
    explicit CDynamicModelObjectFactory(const IDataModelPersistencyPolicy* policy = nullptr,
                                        Objects::ICustomPropertyInitFactory* initFactory = nullptr,
                                        System::IThreadInvoker* invoker = nullptr)
        : m_policy(policy)
        , m_initFactory(initFactory)
        , m_invoker(invoker) {}

    Runtime::CDynamicObject* CreateConstParamObject(IConstCaptureParam* object, bool owned,
                                                    int extra = 0) const;
    Runtime::CDynamicObject* CreateConstStringObject(IConstCaptureString* object, bool owned,
                                                     int extra = 0) const;
    Runtime::CDynamicObject* CreateConstCurveObject(IConstCaptureCurve* object, bool owned,
                                                    int extra = 0) const;
    Runtime::CDynamicObject* CreateConstSurfaceObject(IConstCaptureSurface* object, bool owned,
                                                      int extra = 0) const;
    Runtime::CDynamicObject* CreateConstCustomPropertyObject(IConstCaptureCustomProperty* object,
                                                             bool owned, int extra = 0) const;

    Runtime::CDynamicObject* CreateParamObject(ICaptureParam* object, bool owned,
                                               int extra = 0) const;
    Runtime::CDynamicObject* CreateStringObject(ICaptureString* object, bool owned,
                                                int extra = 0) const;
    Runtime::CDynamicObject* CreateCurveObject(ICaptureCurve* object, bool owned,
                                               int extra = 0) const;
    Runtime::CDynamicObject* CreateSurfaceObject(ICaptureSurface* object, bool owned,
                                                 int extra = 0) const;
    Runtime::CDynamicObject* CreateCustomPropertyObject(ICaptureCustomProperty* object, bool owned,
                                                        int extra = 0) const;

    Runtime::CDynamicObject* CreateConstObjectsGroupObject(IConstObjectsGroup* group, bool owned,
                                                           int extra = 0) const;
    Runtime::CDynamicObject* CreateObjectsGroupObject(IObjectsGroup* group, bool owned,
                                                      int extra = 0) const;
    Runtime::CDynamicObject* CreateActionObject(Objects::IConstAction* action, bool owned,
                                                int extra = 0) const;
    Runtime::CDynamicObject* CreateConstCollectionObject(IConstCollection* collection, bool owned,
                                                         int extra = 0) const;
    Runtime::CDynamicObject* CreateCollectionObject(ICollection* collection, bool owned,
                                                    int extra = 0) const;

private:
    const IDataModelPersistencyPolicy* m_policy;
    Objects::ICustomPropertyInitFactory* m_initFactory;
    System::IThreadInvoker* m_invoker;
};

} // namespace Tovik::DataModel
