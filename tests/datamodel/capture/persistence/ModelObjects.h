/*
 * Wraps parameters, strings, collections and groups in dynamic objects that hand out interfaces by
 * GUID, so that persistence code can find them the way it finds parts of a real model. Expose does
 * the registration, and the wrappers register pointers to their own members. The metadata set
 * answers requests by name and GUID and counts what it gives out and gets back, which lets a test
 * check that nothing is kept. The collection and the group are plain stand-alone implementations
 * whose public fields tests read and change directly.
 */
#pragma once

#include "core/EventProvider.h"
#include "core/Ownership.h"
#include "core/runtime/DynamicObject.h"
#include "core/runtime/DynamicObjectsDictionary.h"
#include "core/runtime/NamedObjectsFactory.h"
#include "core/text/ConstValueIterator.h"
#include "core/text/StringUtils.h"
#include "datamodel/capture/CaptureParam.h"
#include "datamodel/capture/CaptureString.h"
#include "datamodel/capture/Collection.h"
#include "datamodel/capture/ModelValueSerializer.h"
#include "datamodel/capture/ObjectsGroup.h"

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Live model objects for the persistence tests: parameters and strings exposed as dynamic
// objects the way models expose them (value, description and value serializer), metadata sets
// made of such live items, collections and groups.

namespace Tovik::Testing {

template <class I>
const char* GuidOf() {
    return Runtime::TTypeInfoTraits<I>::GUID;
}

template <class I, class T>
void Expose(Runtime::CDynamicObject& object, T* part, bool owned = false) {
    I* as = part;
    object.AddInterface(new Core::TOwnership<I>(as, owned), GuidOf<I>());
}

// A parameter (range 0 to 10) or string with its dynamic object.
template <class TCapture, class TConst, class TWritable>
class TModelValue {
public:
    // The registered pointers lead to members of this very instance, so an instance has to stay
    // where it was built. Since object is declared after value, it is destroyed first, while the
    // parts it borrows still exist.
    TModelValue() {
        Expose<TConst>(object, &value);
        Expose<TWritable>(object, &value);
        Expose<DataModel::IConstObjectInfo>(object, &value.m_info);
        auto* serializer = new ModelValueDeSerializer<TWritable>(&value);
        // One serializer is registered under three GUIDs, but only this entry owns it. Marking
        // another one as owned would delete it twice.
        Expose<Serialization::IValueSerializable>(object, serializer, true);
        Expose<Serialization::IValueSerialize>(object, serializer);
        Expose<Serialization::IValueDeSerialize>(object, serializer);
    }
    TCapture value;
    Runtime::CDynamicObject object;
};

class CModelParam : public TModelValue<DataModel::Objects::CCaptureParam,
                                       DataModel::IConstCaptureParam, DataModel::ICaptureParam> {
public:
    explicit CModelParam(double defaultValue = 0.0) {
        // The maximum is raised before the value is forced, so a default such as 1.0 already lies
        // in the range.
        value.m_info.SetMax(10.0);
        value.m_info.SetDefault(defaultValue);
        value.ForceValue(defaultValue);
    }
};

class CModelString : public TModelValue<DataModel::Objects::CCaptureString,
                                        DataModel::IConstCaptureString, DataModel::ICaptureString> {
};

// A metadata set of live items, listed in the order they were added. Items are the set's own
// objects: the value interfaces and the description are handed out as they are (giving them
// back deletes nothing), the value serializers are made for each request.
class CLiveMetadata : public Runtime::IClonableNamedObjectsFactory {
public:
    // The range is widened to plus and minus 1e9 and clipping is off, so tests can store numbers
    // outside the usual 0 to 10. Add a name once only: a second call would replace the item,
    // leaving earlier references dangling, and would list the name twice.
    CModelParam& AddNumber(const std::string& name, double value) {
        auto& item = m_numbers[name];
        item = std::make_unique<CModelParam>(0.0);
        item->value.m_clipValue = false;
        item->value.m_info.SetMin(-1e9);
        item->value.m_info.SetMax(1e9);
        item->value.ForceValue(value);
        m_names.push_back(name);
        return *item;
    }
    CModelString& AddText(const std::string& name, const char* text) {
        auto& item = m_texts[name];
        item = std::make_unique<CModelString>();
        item->value.SetValue(text);
        m_names.push_back(name);
        return *item;
    }
    // The lookups use at(), so a name that was not added throws std::out_of_range instead of
    // creating an empty entry.
    double Number(const std::string& name) { return m_numbers.at(name)->value.GetValue(); }
    std::string Text(const std::string& name) { return m_texts.at(name)->value.GetValue(); }
    CModelParam& NumberItem(const std::string& name) { return *m_numbers.at(name); }

    // The item's dynamic object is asked first, even for serializers, so an unknown name or an
    // unsupported GUID returns null and is not counted. Other interfaces are returned as the live
    // pointer itself, which means that changes made through it reach the item directly.
    void* CreateObject(const char* name, const char* guid) override {
        Runtime::IDynamicObject* item = Find(name ? name : "");
        void* made = item ? item->GetInterface(guid) : nullptr;
        if (!made)
            return nullptr;
        ++created;
        if (IsSerializer(guid)) {
            // A fresh serializer per request, as metadata sets make them.
            if (auto found = m_numbers.find(name); found != m_numbers.end())
                return Serializer(guid, new ModelValueDeSerializer<DataModel::ICaptureParam>(
                                            &found->second->value));
            // Find has already located the name and it is not among the numbers, so at() finds it
            // here.
            return Serializer(guid, new ModelValueDeSerializer<DataModel::ICaptureString>(
                                        &m_texts.at(name)->value));
        }
        return made;
    }
    // The GUID must be the one used in the request. A void pointer carries no type, so it has to
    // be cast back to exactly the interface it was made from before the delete. For other GUIDs
    // the pointer is a live item of the set, and only the counter changes.
    bool DestroyObject(void* object, const char* guid) override {
        ++destroyed;
        if (Core::StringUtils::AreEqual(guid, GuidOf<Serialization::IValueSerializable>()))
            delete static_cast<Serialization::IValueSerializable*>(object);
        else if (Core::StringUtils::AreEqual(guid, GuidOf<Serialization::IValueSerialize>()))
            delete static_cast<Serialization::IValueSerialize*>(object);
        else if (Core::StringUtils::AreEqual(guid, GuidOf<Serialization::IValueDeSerialize>()))
            delete static_cast<Serialization::IValueDeSerialize*>(object);
        return true;
    }
    Containers::IConstValueIterator<const char*>* CreateNamesIterator() override {
        return new CNames(m_names);
    }
    // Cloning ends the process, so a test that makes the code under test copy its metadata set
    // cannot pass unnoticed.
    IClonableNamedObjectsFactory* Clone() const override { std::abort(); }

    int created = 0;
    int destroyed = 0;

private:
    // Walks the names by reference: the set must outlive the iterator. At or past the end GetValue
    // gives null instead of reading beyond the vector.
    class CNames : public Containers::IConstValueIterator<const char*> {
    public:
        explicit CNames(const std::vector<std::string>& names)
            : m_names(names) {}
        bool IsEnd() const override { return m_at >= m_names.size(); }
        void GoToEnd() override { m_at = m_names.size(); }
        void First() override { m_at = 0; }
        void Next() override { ++m_at; }
        const char* GetValue() const override { return IsEnd() ? nullptr : m_names[m_at].c_str(); }

    private:
        const std::vector<std::string>& m_names;
        std::size_t m_at = 0;
    };

    static bool IsSerializer(const char* guid) {
        return Core::StringUtils::AreEqual(guid, GuidOf<Serialization::IValueSerializable>()) ||
               Core::StringUtils::AreEqual(guid, GuidOf<Serialization::IValueSerialize>()) ||
               Core::StringUtils::AreEqual(guid, GuidOf<Serialization::IValueDeSerialize>());
    }
    // Each branch converts to the requested interface before the pointer becomes void*, matching
    // the casts in DestroyObject. The last line covers IValueSerializable, the one GUID that
    // IsSerializer accepts and the branches above do not handle.
    template <class TSerializer>
    static void* Serializer(const char* guid, TSerializer* serializer) {
        if (Core::StringUtils::AreEqual(guid, GuidOf<Serialization::IValueSerialize>()))
            return static_cast<Serialization::IValueSerialize*>(serializer);
        if (Core::StringUtils::AreEqual(guid, GuidOf<Serialization::IValueDeSerialize>()))
            return static_cast<Serialization::IValueDeSerialize*>(serializer);
        return static_cast<Serialization::IValueSerializable*>(serializer);
    }
    Runtime::IDynamicObject* Find(const std::string& name) {
        if (auto found = m_numbers.find(name); found != m_numbers.end())
            return &found->second->object;
        if (auto found = m_texts.find(name); found != m_texts.end())
            return &found->second->object;
        return nullptr;
    }

    // Items sit behind unique_ptr because their dynamic objects point into them. The maps sort by
    // name, so the order of adding is kept separately in m_names.
    std::map<std::string, std::unique_ptr<CModelParam>> m_numbers;
    std::map<std::string, std::unique_ptr<CModelString>> m_texts;
    std::vector<std::string> m_names;
};

// A collection whose count follows SetCount, up to a cap that it never exceeds.
class CTestCollection : public virtual DataModel::ICollection {
public:
    int GetCount() const override { return count; }
    // Counts each call in sets, even one that changes nothing. With a cap of 2, a wanted 5 is
    // stored as 2. onSet runs after the store and may alter count again, so the returned number is
    // the one left after the callback. No event is raised.
    int SetCount(int wanted) override {
        ++sets;
        count = wanted > cap ? cap : wanted;
        if (onSet)
            onSet();
        return count;
    }
    void Disconnect() override {}
    DataModel::ICollectionItem* GetItem(int) const override { return nullptr; }
    bool PreCompile() override {
        ++preCompiles;
        return true;
    }
    Core::TIArgEventProvider<int>& GetCountChangingEvent() const override { return countChanging; }
    Core::IEventProvider& GetChangedEvent() const override { return changed; }
    DataModel::ICaptureParam* GetCountParam() const override { return nullptr; }

    // Mutable because the const getters hand the providers out as non-const references.
    mutable Core::TArgEventProvider<int> countChanging;
    mutable Core::CEventProvider changed;
    int count = 0;
    int preCompiles = 0;
    int cap = 1000;
    int sets = 0;
    std::function<void()> onSet;
};

// A group over its own dictionary of borrowed members.
class CTestGroup : public virtual DataModel::IObjectsGroup {
public:
    // The false leaves ownership with the caller, who must keep the object alive or call
    // RemoveObject before it goes away.
    bool AddObject(const char* name, Runtime::IDynamicObject* object) override {
        return members.AddObject(name, object, false);
    }
    void RemoveObject(const char* name) override { members.RemoveObject(name); }
    Runtime::IConstDynamicObjectsDictionary& GetObjects() override { return members; }
    const Runtime::IConstDynamicObjectsDictionary& GetObjects() const override { return members; }
    const DataModel::IConstObjectInfo& GetInfo() const override { return info; }
    DataModel::IObjectInfo& GetInfo() override { return info; }
    // One provider serves the value, begin and end events, so a listener on any of them hears
    // whatever is raised on event.
    Core::IEventProvider& GetValueChangedEvent() const override { return event; }
    Core::IEventProvider& GetBeginCaptureEvent() const override { return event; }
    Core::IEventProvider& GetEndCaptureEvent() const override { return event; }
    bool IsCapturing() const override { return false; }
    void BeginCapture() override {}
    void EndCapture() override {}
    void Disconnect() override { members.Clear(); }

    Runtime::CDynamicObjectsDictionary members;
    DataModel::CObjectInfo info;
    mutable Core::CEventProvider event;
};

} // namespace Tovik::Testing
