/*
 * Supplies a small in-memory metadata factory for tests that need an object to carry named numbers
 * or texts. CTestMetadata keeps plain values in a map and wraps one in a new read-only item for
 * each successful request. The caller owns that item until it passes it back to DestroyObject with
 * the GUID it was requested under.
 */
#pragma once

#include "core/CharString.h"
#include "core/EventProvider.h"
#include "core/runtime/NamedObjectsFactory.h"
#include "core/text/StringUtils.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"

#include <cstdlib>
#include <map>
#include <string>
#include <variant>

namespace Tovik::Testing {

// A read-only metadata item as the metadata sets hand them out: a value and nothing else. Readers
// of metadata never need the item's description, so asking for it ends the test run.
template <class T, class TInfo, class TStore>
class TMetadataItem final : public virtual DataModel::TIConstCaptureObject<T, TInfo> {
public:
    explicit TMetadataItem(const TStore& value)
        : m_value(value) {}

    // The three event getters share one provider, and nothing in this class raises it, because the
    // value is fixed at construction.
    Core::IEventProvider& GetValueChangedEvent() const override { return m_event; }
    T GetValue() const override { return m_value; }
    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_event; }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_event; }
    bool IsCapturing() const override { return false; }
    const TInfo& GetInfo() const override { std::abort(); }
    const TInfo& GetInfo() override { std::abort(); }
    char* GetValueAsText() const override { return nullptr; }

private:
    // TStore can differ from T: a text item stores a string object while GetValue hands out a
    // const char*. That pointer must not be used after the item is destroyed.
    TStore m_value;
    // Mutable because the const getters return a non-const reference to it.
    mutable Core::CEventProvider m_event;
};

using CNumberItem = TMetadataItem<double, DataModel::Objects::IConstParamInfo, double>;
using CTextItem =
    TMetadataItem<const char*, DataModel::Objects::IConstStringInfo, Core::CCharString>;

// Metadata of one object: named numbers (made as read-only parameters) and texts (made as
// read-only strings). An item is made only under the interface of its kind, as metadata sets do.
class CTestMetadata : public Runtime::IClonableNamedObjectsFactory {
public:
    using Value = std::variant<double, std::string>;

    CTestMetadata() = default;
    CTestMetadata(std::initializer_list<std::pair<const std::string, Value>> items)
        : m_items(items) {}
    // The base classes are constructed afresh and only the items are copied, so a clone and its
    // source can be changed independently.
    CTestMetadata(const CTestMetadata& other)
        : INamedObjectsFactory()
        , IClonableNamedObjectsFactory()
        , m_items(other.m_items) {}

    void Set(const std::string& name, Value value) { m_items[name] = std::move(value); }

    void* CreateObject(const char* name, const char* interfaceGUID) override {
        // A null name is looked up as the empty string, since building a std::string from null is
        // not allowed.
        const auto found = m_items.find(name ? name : "");
        if (found == m_items.end())
            return nullptr;
        if (const double* number = std::get_if<double>(&found->second);
            number && IsGUID<DataModel::IConstCaptureParam>(interfaceGUID)) {
            // The conversion to the interface pointer must come before the conversion to void*.
            // The item inherits the interface virtually, so the two addresses may differ, and
            // DestroyObject casts the void pointer straight back to this interface.
            DataModel::IConstCaptureParam* item = new CNumberItem(*number);
            return item;
        }
        if (const std::string* text = std::get_if<std::string>(&found->second);
            text && IsGUID<DataModel::IConstCaptureString>(interfaceGUID)) {
            DataModel::IConstCaptureString* item = new CTextItem(text->c_str());
            return item;
        }
        return nullptr;
    }
    // The GUID alone selects the type to delete, so it must be the one used to create the object.
    // An unknown GUID deletes nothing and returns false.
    bool DestroyObject(void* object, const char* interfaceGUID) override {
        if (IsGUID<DataModel::IConstCaptureParam>(interfaceGUID))
            delete static_cast<DataModel::IConstCaptureParam*>(object);
        else if (IsGUID<DataModel::IConstCaptureString>(interfaceGUID))
            delete static_cast<DataModel::IConstCaptureString*>(object);
        else
            return false;
        return true;
    }
    // Listing is not supported, so callers get null and must reach items by name.
    Containers::IConstValueIterator<const char*>* CreateNamesIterator() override { return nullptr; }
    IClonableNamedObjectsFactory* Clone() const override { return new CTestMetadata(*this); }

private:
    template <class I>
    static bool IsGUID(const char* guid) {
        return Core::StringUtils::AreEqual(guid, Runtime::TTypeInfoTraits<I>::GUID);
    }

    std::map<std::string, Value> m_items;
};

} // namespace Tovik::Testing
