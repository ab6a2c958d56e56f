#include "datamodel/capture/NamedObjectsMTProxyFactory.h"

#include "core/runtime/CStringMap.h"
#include "core/runtime/DynamicObjectsDictionary.h"
#include "datamodel/capture/CaptureObjectMTProxy.h"
#include "datamodel/capture/ConstActionMTProxy.h"
#include "datamodel/capture/ObjectInfoProxy.h"
#include "datamodel/capture/ValueIOProxies.h"

#include <new>
#include <type_traits>

namespace Tovik::DataModel::Objects {

namespace {

using System::IThreadInvoker;

// One row of the proxy table: what to ask of the dynamic object, how to build the proxy over it
// and how to delete the proxy through the interface it was handed out as.
struct CProxyCreator {
    using Create = void* (*)(Runtime::IDynamicObject& object, const char* sourceGUID,
                             IThreadInvoker* clientInvoker, IThreadInvoker* ownerInvoker,
                             const Runtime::IConstDynamicObjectsDictionary* dictionary);
    using Destroy = void (*)(void* object);

    const char* sourceGUID;
    Create create;
    Destroy destroy;
};

// TProxy over the TSource interface of the object, handed out as TInterface. The value readers
// and writers need no client invoker; the value-changed event proxy is built over the event. A
// capture object's proxy follows the object's entry in the dictionary: the model's unload, which
// removes it, detaches the proxy from the object before the object goes.
template <class TSource, class TProxy, class TInterface>
void* CreateProxy(Runtime::IDynamicObject& object, const char* sourceGUID,
                  IThreadInvoker* clientInvoker, IThreadInvoker* ownerInvoker,
                  const Runtime::IConstDynamicObjectsDictionary* dictionary) {
    auto* source = static_cast<TSource*>(object.GetInterface(sourceGUID));
    if (!source)
        return nullptr;
    try {
        TProxy* proxy = nullptr;
        if constexpr (std::is_constructible_v<TProxy, TSource*, IThreadInvoker*>)
            proxy = new TProxy(source, ownerInvoker);
        else if constexpr (std::is_constructible_v<TProxy, Core::IEventProvider&, IThreadInvoker*,
                                                   IThreadInvoker*>)
            proxy = new TProxy(source->GetValueChangedEvent(), clientInvoker, ownerInvoker);
        else if constexpr (std::is_constructible_v<TProxy, TSource*, IThreadInvoker*,
                                                   IThreadInvoker*, SProxySourceEntry>)
            proxy = new TProxy(source, clientInvoker, ownerInvoker,
                               SProxySourceEntry{dictionary, &object});
        else
            proxy = new TProxy(source, clientInvoker, ownerInvoker);
        return static_cast<TInterface*>(proxy);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

template <class TInterface>
void DestroyProxy(void* object) {
    delete static_cast<TInterface*>(object);
}

template <class TSource, class TProxy, class TInterface = TSource>
CProxyCreator Row(const char* sourceGUID) {
    return {sourceGUID, &CreateProxy<TSource, TProxy, TInterface>, &DestroyProxy<TInterface>};
}

// The interface GUIDs of the capture objects, under which the system registers and looks them
// up, and of their proxy interfaces, known only here.
constexpr const char* ParamGUID = "{0EDF723E-2CF6-4a83-A57A-8BEA35A7C866}";
constexpr const char* ConstParamGUID = "{99671D9A-E4F3-4fd8-BCCD-6F28E23A6B3F}";
constexpr const char* StringGUID = "{1D41C51D-D802-4836-BFC9-14D33EDE6974}";
constexpr const char* ConstStringGUID = "{30196F3F-B5D5-4571-930A-83D3F0E32D16}";
constexpr const char* CurveGUID = "{AED469E0-03FF-49c1-B1C6-EE8EFB1A691B}";
constexpr const char* ConstCurveGUID = "{AAFF14E1-90D5-4e7b-96A5-FB6FE8A42F04}";
constexpr const char* SurfaceGUID = "{98B642F9-935C-4f63-94FD-66A23E6E11B2}";
constexpr const char* ConstSurfaceGUID = "{72BCFC64-1048-4321-BA13-3A56808BD2F3}";
constexpr const char* CustomPropertyGUID = "{D6F430BF-27F2-4412-95D9-BFCACAB3FDDD}";
constexpr const char* ConstCustomPropertyGUID = "{3DBC9638-F75F-40c4-866D-74377031ECC8}";

struct CTableRow {
    const char* guid;
    CProxyCreator creator;
};

using CProxyTable = Runtime::Detail::TCStringMap<CProxyCreator>;

// Each capture kind answers four GUIDs: its writable and read-only interfaces, and the proxy
// interfaces of both, which build the same proxies over the capture interface.
template <class TIConst, class TI, class TInfoClass>
void AddCaptureRows(CProxyTable& table, const char* writableGUID, const char* proxyGUID,
                    const char* constGUID, const char* constProxyGUID) {
    using Proxy = TCaptureObjectMTProxy<TI, TIConst, TInfoClass>;
    using ConstProxy = TConstCaptureObjectMTProxy<TIConst, TInfoClass>;
    const CTableRow rows[] = {
        {writableGUID, Row<TI, Proxy>(writableGUID)},
        {proxyGUID, Row<TI, Proxy, TICaptureObjectProxy<TIConst, TI>>(writableGUID)},
        {constGUID, Row<TIConst, ConstProxy>(constGUID)},
        {constProxyGUID, Row<TIConst, ConstProxy, TIConstCaptureObjectProxy<TIConst>>(constGUID)},
    };
    for (CTableRow row : rows)
        table.Insert(row.guid, row.creator);
}

void FillTable(CProxyTable& table) {
    AddCaptureRows<IConstCaptureParam, ICaptureParam, CParamInfo>(
        table, ParamGUID, "{A8AA2B66-EB69-4C72-9AC9-37369F16311C}", ConstParamGUID,
        "{BAC12AE3-7DDA-424B-A108-5576161281A6}");
    AddCaptureRows<IConstCaptureString, ICaptureString, CStringInfo>(
        table, StringGUID, "{F1B8BEA2-6A67-4A55-8861-D6F8FC80CB85}", ConstStringGUID,
        "{38FB6757-9CDB-44F1-AAF0-873477AE0819}");
    AddCaptureRows<IConstCaptureCurve, ICaptureCurve, CCurveInfo>(
        table, CurveGUID, "{7DA8231B-9D60-4743-AF67-5D5DF1D40180}", ConstCurveGUID,
        "{C4A61C8A-65F0-4933-8949-A12FDCE557FD}");
    AddCaptureRows<IConstCaptureSurface, ICaptureSurface, CSurfaceInfo>(
        table, SurfaceGUID, "{2492DF0E-0252-4F8E-9EBA-88F489CF775E}", ConstSurfaceGUID,
        "{91338A77-B291-40CF-8C1F-05E09722D0B5}");
    AddCaptureRows<IConstCaptureCustomProperty, ICaptureCustomProperty, CCustomPropertyInfo>(
        table, CustomPropertyGUID, "{2224A92F-9E26-465A-910E-FEF1186B5FF1}",
        ConstCustomPropertyGUID, "{EF6F657A-84DA-4B14-B207-16850C0956A4}");

    const char* const actionGUID = "{4C631B07-8FDD-4987-9124-736B79C0F3E0}";
    const char* const infoGUID = "{F72B56FD-F79E-4C90-9E81-D9C03EF13B48}";
    const char* const eventGUID = "{DC3A7CEB-F679-4717-9E05-43AA308C0208}";
    const char* const readerGUID = "{D1F0A0F3-3AD5-4A22-8010-78E0372FD076}";
    const char* const writerGUID = "{953AB8FA-6848-432F-8E73-D4F694BF659F}";
    const char* const serializableGUID = "{4D6801CB-A793-4C49-ABD4-A1DC158287FA}";
    const CTableRow rows[] = {
        {actionGUID, Row<IConstAction, CConstActionMTProxy>(actionGUID)},
        {infoGUID, Row<IConstObjectInfo, CConstObjectInfoProxy>(infoGUID)},
        {eventGUID,
         Row<Core::IValueChangedEventProvider, CValueChangedEventProviderMTProxy>(eventGUID)},
        {readerGUID, Row<Serialization::IValueDeSerialize, CValueDeSerializeProxy>(readerGUID)},
        {writerGUID, Row<Serialization::IValueSerialize, CValueSerializeProxy>(writerGUID)},
        {serializableGUID,
         Row<Serialization::IValueSerializable, CValueSerializableProxy>(serializableGUID)},
    };
    for (CTableRow row : rows)
        table.Insert(row.guid, row.creator);
}

// Built once, under the one-time initialisation of a function-local static; only read
// afterwards, so any thread may use it.
const CProxyTable& GetProxyTable() {
    struct CHolder {
        CProxyTable table{16};
        CHolder() { FillTable(table); }
    };
    static const CHolder holder;
    return holder.table;
}

const CProxyCreator* FindCreator(const char* interfaceGUID) {
    const CProxyTable& table = GetProxyTable();
    auto found = table.Find(interfaceGUID);
    return found == table.end() ? nullptr : &found->second;
}

} // namespace

CNamedObjectsMTProxyFactory::CNamedObjectsMTProxyFactory(
    const Runtime::IConstDynamicObjectsDictionary* dictionary, IThreadInvoker* ownerInvoker,
    IThreadInvoker* clientInvoker)
    : m_dictionary(dictionary)
    , m_ownerInvoker(ownerInvoker)
    , m_clientInvoker(clientInvoker) {
    GetProxyTable();
}

void* CNamedObjectsMTProxyFactory::CreateObject(const char* name, const char* interfaceGUID) {
    Runtime::IDynamicObject* object = m_dictionary ? m_dictionary->GetObject(name) : nullptr;
    if (!object)
        return nullptr;
    const CProxyCreator* creator = FindCreator(interfaceGUID);
    if (!creator)
        return nullptr;
    return creator->create(*object, creator->sourceGUID, m_clientInvoker, m_ownerInvoker,
                           m_dictionary);
}

bool CNamedObjectsMTProxyFactory::DestroyObject(void* object, const char* interfaceGUID) {
    const CProxyCreator* creator = FindCreator(interfaceGUID);
    if (!creator)
        return false;
    if (object)
        creator->destroy(object);
    return true;
}

Containers::IConstValueIterator<const char*>* CNamedObjectsMTProxyFactory::CreateNamesIterator() {
    return m_dictionary ? m_dictionary->CreateNamesIterator() : nullptr;
}

} // namespace Tovik::DataModel::Objects
