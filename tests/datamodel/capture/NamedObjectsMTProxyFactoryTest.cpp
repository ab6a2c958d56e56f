/*
 * Tests a factory that looks an object up by name in a dictionary and hands out a proxy for the
 * interface a GUID selects. The fixture owns the source objects, the dictionary and two invokers:
 * calls sent through the owner have taken effect when they return, while the client queue holds
 * notifications until RunQueue. The tests change a source directly, run the queue and then look at
 * what the proxy's listeners and reads report. Proxies travel as void pointers, so creation, cast
 * and destruction must agree on one GUID.
 */
#include "datamodel/capture/NamedObjectsMTProxyFactory.h"

#include "MetadataTestSupport.h"
#include "ProxyTestSupport.h"
#include "TestInvokers.h"
#include "TestValues.h"
#include "core/Ownership.h"
#include "core/runtime/DynamicObjectsDictionary.h"
#include "core/text/ConstValueIterator.h"
#include "core/threads/MutexThreadInvoker.h"
#include "datamodel/capture/CaptureObjectProxyInterfaces.h"
#include "datamodel/capture/MTCaptureCurve.h"
#include "datamodel/capture/MTCaptureParam.h"
#include "datamodel/capture/MTCaptureString.h"
#include "datamodel/capture/ModelValueSerializer.h"
#include "datamodel/info/Action.h"
#include "serialization/DataBuffer.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

using namespace Tovik::DataModel;
using Tovik::DataModel::Objects::CNamedObjectsMTProxyFactory;
using Tovik::Runtime::CDynamicObject;
using Tovik::Runtime::CDynamicObjectsDictionary;
using Tovik::Serialization::CDataBuffer;
using Tovik::Serialization::IValueSerializable;
using Tovik::System::CMutexThreadInvoker;
using Tovik::Testing::CListener;
using Tovik::Testing::CQueueInvoker;
using Tovik::Testing::CStoppableInvoker;

namespace {

// The spelling of these strings matters, letter case included: UnknownRequestsGiveNothing asks for
// this same GUID in lower case and gets null.
constexpr const char* ParamGUID = "{0EDF723E-2CF6-4a83-A57A-8BEA35A7C866}";
constexpr const char* ParamProxyGUID = "{A8AA2B66-EB69-4C72-9AC9-37369F16311C}";
constexpr const char* ConstParamGUID = "{99671D9A-E4F3-4fd8-BCCD-6F28E23A6B3F}";
constexpr const char* InfoGUID = "{F72B56FD-F79E-4C90-9E81-D9C03EF13B48}";
constexpr const char* EventGUID = "{DC3A7CEB-F679-4717-9E05-43AA308C0208}";
constexpr const char* ReaderGUID = "{D1F0A0F3-3AD5-4A22-8010-78E0372FD076}";
constexpr const char* WriterGUID = "{953AB8FA-6848-432F-8E73-D4F694BF659F}";
constexpr const char* SerializableGUID = "{4D6801CB-A793-4C49-ABD4-A1DC158287FA}";
constexpr const char* ActionGUID = "{4C631B07-8FDD-4987-9124-736B79C0F3E0}";

template <class I>
void Expose(CDynamicObject& object, I* pointer, const char* guid) {
    // The false leaves the pointee with its owner: the callers pass addresses of fixture members
    // or of a test's own object, which the wrapper must not delete.
    object.AddInterface(new Tovik::Core::TOwnership<I>(pointer, false), guid);
}

// One capture object of a kind, exposed under its writable and read-only GUIDs.
template <class TSource>
CDynamicObject* ExposeCapture(TSource& source) {
    using Info = std::remove_cvref_t<decltype(source.GetInfo())>;
    using T = decltype(source.GetValue());
    // Returned as a raw pointer that the caller has to hand on; the tests give it to the
    // dictionary, with true as the ownership argument.
    auto* object = new CDynamicObject;
    // Info and T are taken from the source's own getters, so one template serves the parameter,
    // string, curve, surface and property alike, and the GUID follows from the interface type.
    Expose<TICaptureObject<T, Info>>(
        *object, &source, Tovik::Runtime::TTypeInfoTraits<TICaptureObject<T, Info>>::GUID);
    Expose<TIConstCaptureObject<T, Info>>(
        *object, &source, Tovik::Runtime::TTypeInfoTraits<TIConstCaptureObject<T, Info>>::GUID);
    return object;
}

// A model of the owner thread: one object of each kind, the parameter also with its description,
// event and value reader and writer, an action and an object that answers nothing.
struct FactoryFixture : ::testing::Test {
    // Only "gain" gets the description, event, reader and writer interfaces, which is why the
    // tests ask for those on "gain" alone. Its maximum of 1.0 leaves room for the values the tests
    // set, such as 0.25, 0.5 and 0.75.
    FactoryFixture() {
        gain.m_info.SetMax(1.0);
        gain.m_info.SetName("Gain");
        CDynamicObject* object = ExposeCapture(gain);
        Expose<const IConstObjectInfo>(*object, &gain.GetInfo(), InfoGUID);
        Expose<Tovik::Core::IValueChangedEventProvider>(*object, &gain, EventGUID);
        // One serializer object stands behind three GUIDs: as reader and writer together, as
        // writer only and as reader only.
        Expose<IValueSerializable>(*object, &serializer, SerializableGUID);
        Expose<Tovik::Serialization::IValueSerialize>(*object, &serializer, WriterGUID);
        Expose<Tovik::Serialization::IValueDeSerialize>(*object, &serializer, ReaderGUID);
        dictionary.AddObject("gain", object, true);
        dictionary.AddObject("label", ExposeCapture(label), true);
        dictionary.AddObject("curve", ExposeCapture(curve), true);
        dictionary.AddObject("surface", ExposeCapture(surface), true);
        dictionary.AddObject("property", ExposeCapture(property), true);
        auto* run = new CDynamicObject;
        Expose<Objects::IConstAction>(*run, &action, ActionGUID);
        dictionary.AddObject("run", run, true);
        // Exposes no interface at all, so a request for it by a valid name and a valid GUID must
        // still fail.
        dictionary.AddObject("plain", new CDynamicObject, true);
    }

    // Declaration order matters from here to the factory. Members are destroyed in reverse, so the
    // factory goes first, then the invokers and the dictionary, and the sources last, after the
    // entries that point to them without owning them.
    Objects::CMTCaptureParam gain;
    Objects::CMTCaptureString label;
    Objects::CMTCaptureCurve curve;
    Objects::CMTCaptureSurface surface;
    Objects::CMTCaptureCustomProperty property;
    Objects::CAction action;
    // Keeps the address of gain, which therefore has to be declared before it.
    ModelValueDeSerializer<ICaptureParam> serializer{&gain};
    CDynamicObjectsDictionary dictionary;
    CMutexThreadInvoker owner;
    // Holds what is posted to it until RunQueue, which lets a test look at the state before and
    // after a notification arrives.
    CQueueInvoker client;
    CNamedObjectsMTProxyFactory factory{&dictionary, &owner, &client};
};

// Deletes what the factory made when the test ends.
struct CProxy {
    // Held by reference, so a factory local to a test has to be declared before its CProxy.
    CNamedObjectsMTProxyFactory& factory;
    void* object;
    const char* guid;
    // The GUID must be the one the object was created with. A null object with a known GUID also
    // gives true, so a failed creation is reported by the test's own checks and not here.
    ~CProxy() { EXPECT_TRUE(factory.DestroyObject(object, guid)); }
    template <class I>
    I* As() const {
        return static_cast<I*>(object);
    }
};

} // namespace

// Each of the table's GUIDs makes a proxy of an object that has the interface it needs, handed
// out (and deleted) as the GUID's interface.
TEST_F(FactoryFixture, EveryTableEntryMakesAProxyOfItsObject) {
    // Four GUIDs for each of the five capture kinds make 20 rows; the action, the description, the
    // event, the reader, the writer and the combined serializer bring them to 26.
    const std::pair<const char*, const char*> rows[] = {
        {"gain", ParamGUID},
        {"gain", ParamProxyGUID},
        {"gain", ConstParamGUID},
        {"gain", "{BAC12AE3-7DDA-424B-A108-5576161281A6}"},
        {"label", "{1D41C51D-D802-4836-BFC9-14D33EDE6974}"},
        {"label", "{F1B8BEA2-6A67-4A55-8861-D6F8FC80CB85}"},
        {"label", "{30196F3F-B5D5-4571-930A-83D3F0E32D16}"},
        {"label", "{38FB6757-9CDB-44F1-AAF0-873477AE0819}"},
        {"curve", "{AED469E0-03FF-49c1-B1C6-EE8EFB1A691B}"},
        {"curve", "{7DA8231B-9D60-4743-AF67-5D5DF1D40180}"},
        {"curve", "{AAFF14E1-90D5-4e7b-96A5-FB6FE8A42F04}"},
        {"curve", "{C4A61C8A-65F0-4933-8949-A12FDCE557FD}"},
        {"surface", "{98B642F9-935C-4f63-94FD-66A23E6E11B2}"},
        {"surface", "{2492DF0E-0252-4F8E-9EBA-88F489CF775E}"},
        {"surface", "{72BCFC64-1048-4321-BA13-3A56808BD2F3}"},
        {"surface", "{91338A77-B291-40CF-8C1F-05E09722D0B5}"},
        {"property", "{D6F430BF-27F2-4412-95D9-BFCACAB3FDDD}"},
        {"property", "{2224A92F-9E26-465A-910E-FEF1186B5FF1}"},
        {"property", "{3DBC9638-F75F-40c4-866D-74377031ECC8}"},
        {"property", "{EF6F657A-84DA-4B14-B207-16850C0956A4}"},
        {"run", ActionGUID},
        {"gain", InfoGUID},
        {"gain", EventGUID},
        {"gain", ReaderGUID},
        {"gain", WriterGUID},
        {"gain", SerializableGUID},
    };
    for (const auto& [name, guid] : rows) {
        SCOPED_TRACE(std::string(name) + " " + guid);
        void* proxy = factory.CreateObject(name, guid);
        // Ends the test at the first row without a proxy, and the trace above names that row; the
        // two checks below let the loop go on.
        ASSERT_NE(proxy, nullptr);
        EXPECT_TRUE(factory.DestroyObject(proxy, guid));
        // Same GUID, other object: null here shows that the interface is looked up on the object
        // and that knowing the GUID is not enough.
        EXPECT_EQ(factory.CreateObject("plain", guid), nullptr); // answers none of them
    }
}

TEST_F(FactoryFixture, ProxyInterfaceAndCaptureInterfaceReachTheSameKindOfProxy) {
    CProxy proxy{factory, factory.CreateObject("gain", ParamProxyGUID), ParamProxyGUID};
    auto* param = proxy.As<ICaptureParamProxy>();
    ASSERT_NE(param, nullptr);
    CListener value(param->GetValueChangedEvent());
    param->SetUpdateEnabled(false);
    gain.SetValue(0.5);
    // Without this run the zero below would prove nothing, since a notification could still be
    // waiting in the queue.
    client.RunQueue();
    EXPECT_EQ(value.GetCount(), 0);
    param->SetUpdateEnabled(true);
    // The count reaches 1 without another RunQueue, so the update is announced within these calls
    // and not through the queue.
    param->UpdateValue();
    EXPECT_EQ(value.GetCount(), 1);

    // A second proxy over the same source, this time as the plain writable interface. Its write of
    // 0.25 is visible in gain at once, because the owner invoker runs the call before it returns.
    CProxy writable{factory, factory.CreateObject("gain", ParamGUID), ParamGUID};
    writable.As<ICaptureParam>()->SetValue(0.25);
    EXPECT_EQ(gain.GetValue(), 0.25);
}

TEST_F(FactoryFixture, UnknownRequestsGiveNothing) {
    EXPECT_EQ(factory.CreateObject("missing", ParamGUID), nullptr);
    EXPECT_EQ(factory.CreateObject("gain", nullptr), nullptr);
    EXPECT_EQ(factory.CreateObject("gain", "{0edf723e-2cf6-4a83-a57a-8bea35a7c866}"), nullptr);
    EXPECT_EQ(factory.CreateObject("label", ParamGUID), nullptr); // a string is no parameter
    // With no object to delete, the answer depends on the GUID alone: true for one the factory
    // knows, false for an unknown or a null one.
    EXPECT_TRUE(factory.DestroyObject(nullptr, ParamGUID));
    EXPECT_FALSE(factory.DestroyObject(nullptr, "{00000000-0000-0000-0000-000000000000}"));
    EXPECT_FALSE(factory.DestroyObject(nullptr, nullptr));
}

TEST_F(FactoryFixture, NamesAreEveryNameOfTheDictionary) {
    // The caller owns the iterator, hence the unique_ptr.
    std::unique_ptr<Tovik::Containers::IConstValueIterator<const char*>> names(
        factory.CreateNamesIterator());
    ASSERT_NE(names, nullptr);
    std::set<std::string> seen;
    for (names->First(); !names->IsEnd(); names->Next())
        seen.insert(names->GetValue());
    // All seven names are expected, "plain" included: names are not filtered by what the factory
    // could make of them. Comparing sets keeps the test independent of the dictionary's order.
    EXPECT_EQ(seen, (std::set<std::string>{"gain", "label", "curve", "surface", "property", "run",
                                           "plain"}));
}

// A read before the posted notification runs fetches the new description, and the notification
// then finds nothing to tell.
TEST_F(FactoryFixture, DescriptionProxyFetchesWhenReadAndNotifiesOnlyWhileStale) {
    CProxy proxy{factory, factory.CreateObject("gain", InfoGUID), InfoGUID};
    auto* info = proxy.As<IConstObjectInfo>();
    CListener changed(info->GetInfoChangedEvent());
    EXPECT_STREQ(info->GetName(), "Gain");

    gain.m_info.SetName("Level");
    EXPECT_STREQ(info->GetName(), "Level");
    client.RunQueue();
    EXPECT_EQ(changed.GetCount(), 0);

    // Nothing reads the proxy between this change and the queue run, so its copy is still stale
    // when the notification arrives and the count goes from 0 to 1.
    gain.m_info.SetComment("Output level");
    client.RunQueue();
    EXPECT_EQ(changed.GetCount(), 1);
    EXPECT_STREQ(info->GetComment(), "Output level");
}

TEST_F(FactoryFixture, DescriptionProxyWithoutClientNotifiesOnTheOwnerAtOnce) {
    // No client invoker is given, so there is no queue to run in this test.
    CNamedObjectsMTProxyFactory polled(&dictionary, &owner);
    CProxy proxy{polled, polled.CreateObject("gain", InfoGUID), InfoGUID};
    auto* info = proxy.As<IConstObjectInfo>();
    // Stays -1 if the listener on the source never runs, which tells that case from a count of 0.
    int seenInsideSource = -1;
    CListener changed(info->GetInfoChangedEvent());
    // Registered on the source after the proxy was made. The test relies on the proxy being told
    // first: a count of 1 seen here means its listener was called while SetName was still running.
    CListener after(gain.m_info.GetInfoChangedEvent(),
                    [&] { seenInsideSource = changed.GetCount(); });
    gain.m_info.SetName("Level");
    EXPECT_EQ(seenInsideSource, 1);
}

// The description proxy hands out its own clone of the metadata factory: the old one until a
// read refreshes the copy, and always one that is alive.
TEST_F(FactoryFixture, DescriptionProxyKeepsItsOwnMetadataFactory) {
    // The two values differ so that an item's value tells which factory made it: 1.0 for the
    // first, 0.0 for the second.
    Tovik::Testing::CTestMetadata first{{"locked", 1.0}}, second{{"locked", 0.0}};
    gain.m_info.SetObjectsFactory(&first);
    CProxy proxy{factory, factory.CreateObject("gain", InfoGUID), InfoGUID};
    auto* info = proxy.As<IConstObjectInfo>();
    const auto* before = info->GetObjectsFactory();
    ASSERT_NE(before, nullptr);

    gain.m_info.SetObjectsFactory(&second); // frees the source's clone of the first
    EXPECT_EQ(info->GetObjectsFactory(), before);
    // CreateObject is not const while the getter returns a pointer to const, hence the const_cast.
    // The created item belongs to the caller, and its value of 1.0 shows that the proxy's clone
    // still works after the source dropped its own.
    std::unique_ptr<IConstCaptureParam> item(static_cast<IConstCaptureParam*>(
        const_cast<Tovik::Runtime::IClonableNamedObjectsFactory*>(before)->CreateObject(
            "locked", ConstParamGUID)));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetValue(), 1.0);

    // Called for its effect only: the read refreshes the copy and replaces the clone. From here on
    // the old pointer is compared and no longer used.
    info->GetName();
    EXPECT_NE(info->GetObjectsFactory(), before);
}

TEST_F(FactoryFixture, ValueChangedEventIsRepeatedOnTheClient) {
    CProxy proxy{factory, factory.CreateObject("gain", EventGUID), EventGUID};
    CListener changed(proxy.As<Tovik::Core::IValueChangedEventProvider>()->GetValueChangedEvent());
    gain.SetValue(0.5);
    gain.SetValue(0.75);
    EXPECT_EQ(changed.GetCount(), 0);
    client.RunQueue();
    // Two changes give two notifications: unlike the description's, they are not dropped or merged
    // while they wait in the queue.
    EXPECT_EQ(changed.GetCount(), 2);
}

// The reader and writer answer what the source answered on its thread; a call that the owner did
// not run answers false, whatever the previous call said.
TEST_F(FactoryFixture, ValueReaderAndWriterAnswerOnlyForCallsThatRan) {
    // Takes the owner's place in a second factory over the same dictionary, so the test can make
    // the owner refuse calls.
    CStoppableInvoker stoppable;
    CNamedObjectsMTProxyFactory remote(&dictionary, &stoppable, &client);
    CProxy proxy{remote, remote.CreateObject("gain", SerializableGUID), SerializableGUID};
    auto* serializable = proxy.As<IValueSerializable>();

    gain.SetValue(0.5);
    CDataBuffer buffer;
    EXPECT_TRUE(serializable->SerializeValue(buffer));
    // Moves the value away from the stored 0.5, so that finding 0.5 again can only come from the
    // buffer.
    gain.SetValue(0.0);
    EXPECT_TRUE(serializable->DeSerializeValue(buffer));
    EXPECT_EQ(gain.GetValue(), 0.5);
    CDataBuffer empty;
    EXPECT_FALSE(serializable->DeSerializeValue(empty)); // the source's own refusal

    // Succeeds just before the owner stops, so an answer kept from this call would show up as true
    // in the next check.
    EXPECT_TRUE(serializable->SerializeValue(buffer));
    stoppable.stopped = true;
    EXPECT_FALSE(serializable->SerializeValue(buffer));
    EXPECT_FALSE(serializable->DeSerializeValue(buffer));

    // The owner has to run again for the two proxies below to answer true.
    stoppable.stopped = false;
    CProxy writer{remote, remote.CreateObject("gain", WriterGUID), WriterGUID};
    CProxy reader{remote, remote.CreateObject("gain", ReaderGUID), ReaderGUID};
    EXPECT_TRUE(writer.As<Tovik::Serialization::IValueSerialize>()->SerializeValue(buffer));
    EXPECT_TRUE(reader.As<Tovik::Serialization::IValueDeSerialize>()->DeSerializeValue(buffer));
}

// A capture object's proxies outliving the object (a value that keeps a proxy of a model's string
// after the model unloaded): the removal of the object's entry, which the model's unload does
// before its objects go, detaches them, so that reads keep the last copy, a write goes nowhere and
// their release touches nothing. Another entry's removal leaves them connected.
TEST_F(FactoryFixture, ProxiesOutlivingTheirObjectsEntryReachItNoMore) {
    // On the heap so that the test can destroy it before the proxies and the fixture go.
    auto source = std::make_unique<Objects::CMTCaptureString>();
    source->SetValue("C:/Plugins");
    dictionary.AddObject("paths", ExposeCapture(*source), true);
    const char* const readerGUID = "{30196F3F-B5D5-4571-930A-83D3F0E32D16}";
    const char* const writerGUID = "{1D41C51D-D802-4836-BFC9-14D33EDE6974}";
    auto* reader = static_cast<IConstCaptureString*>(factory.CreateObject("paths", readerGUID));
    auto* writer = static_cast<ICaptureString*>(factory.CreateObject("paths", writerGUID));
    ASSERT_TRUE(reader && writer);

    // Removes a different entry; the reader then still follows the source from "C:/Plugins" to
    // "D:/Plugins".
    dictionary.RemoveObject("label");
    source->SetValue("D:/Plugins");
    client.RunQueue();
    EXPECT_STREQ(reader->GetValue(), "D:/Plugins");

    // Must come before the source is destroyed: removing the "paths" entry is what detaches the
    // proxies, and the entry does not own the source.
    dictionary.Clear();
    source.reset();
    // Runs whatever is still queued after the source has gone; the reader must keep "D:/Plugins".
    client.RunQueue();
    EXPECT_STREQ(reader->GetValue(), "D:/Plugins");
    writer->SetValue("E:/Plugins");
    // Released only now, after entry and source are gone, and with the GUID each proxy was made
    // with.
    EXPECT_TRUE(factory.DestroyObject(reader, readerGUID));
    EXPECT_TRUE(factory.DestroyObject(writer, writerGUID));
}
