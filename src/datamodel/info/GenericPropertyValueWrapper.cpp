/*
 * Lets a custom property hold a curve or surface function through a reference-counted holder.
 * Copies add a reference to the same holder, and a read never edits the shared function: it builds
 * or clones another one and swaps the holder through Replace. Equality therefore compares holders,
 * not function contents.
 */
#include "datamodel/info/GenericPropertyValueWrapper.h"

#include "core/runtime/ObjectsFactory.h"
#include "core/text/StringUtils.h"
#include "math/functions/Function.h"
#include "serialization/TypeSerializer.h"

namespace Tovik::DataModel::Objects {

namespace {

constexpr const char* EntryName = "object";

// Takes ownership of the function. An empty value has no holder at all, so null stays null.
template <class T>
Core::IRefCountItem<T&>* MakeHolder(T* function) {
    return function ? new Core::MTRefCountItem<T&, Core::OwnedPtr<T>>(function) : nullptr;
}

} // namespace

template <class T>
GenericPropertyValueWrapper<T>::GenericPropertyValueWrapper(const T* function)
    : m_holder(MakeHolder<T>(function ? function->Clone() : nullptr)) {}

template <class T>
GenericPropertyValueWrapper<T>::GenericPropertyValueWrapper(
    const GenericPropertyValueWrapper& other)
    : Runtime::IDynamicObject()
    , Serialization::ISerialize()
    , Serialization::IDeSerialize()
    , Serialization::ISerializable()
    , Serialization::ITypeSerializable()
    , IDynamicPropertyValue()
    , m_holder(other.m_holder) {
    if (m_holder)
        m_holder->AddRef();
}

template <class T>
GenericPropertyValueWrapper<T>::~GenericPropertyValueWrapper() {
    Replace(nullptr);
}

template <class T>
void GenericPropertyValueWrapper<T>::Replace(T* function) {
    // The release may destroy the held function, so the argument must not be the one that the
    // current holder owns.
    if (m_holder)
        m_holder->Release();
    m_holder = MakeHolder(function);
}

template <class T>
const void* GenericPropertyValueWrapper<T>::GetConstInterface(const char* interfaceGUID) const {
    // Casting const away is sound here because GetInterface only looks up a pointer and changes no
    // member.
    return const_cast<GenericPropertyValueWrapper*>(this)->GetInterface(interfaceGUID);
}

template <class T>
void* GenericPropertyValueWrapper<T>::GetInterface(const char* interfaceGUID) {
    if (!interfaceGUID)
        return nullptr;
    if (Core::StringUtils::AreEqual(interfaceGUID, ClassGUID))
        return this;
    // The pointer leads to the shared function itself, so a change made through it shows in every
    // value that shares the holder.
    if (Core::StringUtils::AreEqual(interfaceGUID, Runtime::TInterfaceGUID<T>::Value))
        return m_holder ? &m_holder->Get() : nullptr;
    return nullptr;
}

template <class T>
bool GenericPropertyValueWrapper<T>::Serialize(Serialization::IWriteDataStream& stream) const {
    const Serialization::ITypeSerializable* function = nullptr;
    if (m_holder)
        function = &m_holder->Get();
    return stream.WriteObject(EntryName, Serialization::CTypeSerializer(function));
}

template <class T>
bool GenericPropertyValueWrapper<T>::DeSerialize(const Serialization::IReadDataStream& stream) {
    // A first pass over the entry only learns whether it is present and whether it names a class;
    // the function is read in a second pass below.
    Serialization::CTypeDeSerializerTester probe;
    stream.ReadObject(EntryName, probe);
    const bool incremental = stream.IsIncremental();
    // Every other value keeps its state when an incremental stream does not mention it.
    if (incremental && !probe.WasCalled())
        return true;

    // An untyped incremental record updates a copy, so that values sharing the function keep it.
    T* start = nullptr;
    if (incremental && !probe.HasType() && m_holder)
        start = m_holder->Get().Clone();

    T* result = start;
    // The reader works through the address of result, so it may update the clone in place or put
    // another object there. With a null start there is nothing to update, and the function has to
    // come from the record.
    Serialization::TRuntimeDeSerializer<T> reader(&result);
    const bool read = stream.ReadObject(EntryName, reader);
    if (!read) {
        if (incremental && !start)
            return false; // a failed incremental change keeps the current function
        result = start;   // null on a complete stream: the value becomes empty
    }
    // When the reader supplied another object, or the clone was not kept, the clone has no owner
    // left and is deleted here.
    if (start != result)
        delete start;
    // The result gets a holder of its own, so after this the value no longer equals the copies it
    // shared with, even if the contents match.
    Replace(result);
    return read;
}

template <class T>
IDynamicPropertyValue* GenericPropertyValueWrapper<T>::Clone() const {
    return new GenericPropertyValueWrapper(*this);
}

template <class T>
bool GenericPropertyValueWrapper<T>::IsEqual(const IDynamicPropertyValue& other) const {
    // The cast from void is valid because GetInterface returns this, as exactly this class, for
    // ClassGUID; for a value of another class the lookup is expected to give null.
    const auto* same =
        static_cast<const GenericPropertyValueWrapper*>(other.GetConstInterface(ClassGUID));
    return same && same->m_holder == m_holder;
}

// The header declares both instantiations extern, so they are built here. Another function type
// would need its own GUID specialisation, an instantiation here and a factory below.
template class GenericPropertyValueWrapper<Math::IFunction>;
template class GenericPropertyValueWrapper<Math::IBinaryFunction>;

} // namespace Tovik::DataModel::Objects

template class Tovik::Runtime::TStaticFactory<Tovik::DataModel::Objects::CFunctionPropertyValue,
                                              Tovik::DataModel::Objects::IDynamicPropertyValue>;
template class Tovik::Runtime::TStaticFactory<
    Tovik::DataModel::Objects::CBinaryFunctionPropertyValue,
    Tovik::DataModel::Objects::IDynamicPropertyValue>;
