#pragma once

#include "appengine/skin/AppObjectsDictionary.h"
#include "core/Command.h"
#include "core/runtime/TargetWatcher.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

// Deferred links: an element of a model document may name objects declared further down, so its
// handler queues one of these commands per name instead of looking the name up; the build
// sequence runs them once the whole MODEL element has been read. Each command looks its
// identifier up in the objects dictionary as one interface (reporting a missing or wrongly typed
// object to the dictionary's log) and hands what it finds to a member function of its target.
//
// A command refers to the dictionary and the target without owning them (both belong to the
// model and outlive the build); it owns its copies of the texts. Deleting a command never
// touches the target. The loading thread only.
//
// Given a target watcher (borrowed; it must outlive the command and watch the command's
// dictionary), a command that connected its end makes the watcher drop that end when its object
// leaves the dictionary: the target lets go through the release member when one is given (an
// end added to a list is taken out again), else through the connecting member called with null.

namespace Tovik::AppEngine {

// A C-string copy that stays null for null, freed on destruction.
class CCommandText {
public:
    explicit CCommandText(const char* text)
        : m_text(text ? ::strdup(text) : nullptr) {}
    ~CCommandText() { std::free(m_text); }
    CCommandText(const CCommandText&) = delete;
    CCommandText& operator=(const CCommandText&) = delete;

    const char* Get() const { return m_text; }

private:
    char* m_text;
};

// Hands the source to target's member by pointer. With report clear a missing source is silent
// and the command succeeds (a weak link).
template <class TTarget, class TSource, class TMethod = void (TTarget::*)(TSource*)>
class TConnectCommand : public Core::TIReturnCommand<bool> {
public:
    TConnectCommand(const IConstAppObjectsDictionary& objects, TTarget* target, TMethod method,
                    const char* identifier, bool report, Runtime::CTargetWatcher* watcher = nullptr,
                    TMethod release = nullptr)
        : m_objects(objects)
        , m_target(target)
        , m_method(method)
        , m_identifier(identifier)
        , m_report(report)
        , m_watcher(watcher)
        , m_release(release) {}

    bool Execute() override {
        TSource* source = m_objects.GetTypedObject<TSource>(m_identifier.Get(), m_report);
        if (source) {
            (m_target->*m_method)(source);
            if (m_watcher) {
                TSource* released = m_release ? source : nullptr;
                m_watcher->Watch(m_identifier.Get(),
                                 [target = m_target, method = m_release ? m_release : m_method,
                                  released] { (target->*method)(released); });
            }
        }
        return source || !m_report;
    }

private:
    const IConstAppObjectsDictionary& m_objects;
    TTarget* m_target;
    TMethod m_method;
    CCommandText m_identifier;
    bool m_report;
    Runtime::CTargetWatcher* m_watcher;
    TMethod m_release;
};

// Hands a name and the source to target's member: the alias when one is given (the name a
// formula uses), else the identifier. A missing source is always reported.
template <class TTarget, class TSource, class TMethod = void (TTarget::*)(const char*, TSource&)>
class TConnectByRefWithIdCommand : public Core::TIReturnCommand<bool> {
public:
    TConnectByRefWithIdCommand(const IConstAppObjectsDictionary& objects, TTarget* target,
                               TMethod method, const char* identifier, const char* alias,
                               Runtime::CTargetWatcher* watcher = nullptr)
        : m_objects(objects)
        , m_target(target)
        , m_method(method)
        , m_identifier(identifier)
        , m_alias(alias)
        , m_watcher(watcher) {}

    bool Execute() override {
        TSource* source = m_objects.GetTypedObject<TSource>(m_identifier.Get(), true);
        if (!source)
            return false;
        const char* name = m_alias.Get() ? m_alias.Get() : m_identifier.Get();
        // Members that take the source by pointer are served as well; those let go of a
        // dropped source when given null for its name.
        if constexpr (std::is_invocable_v<TMethod, TTarget*, const char*, TSource*>) {
            (m_target->*m_method)(name, source);
            if (m_watcher)
                m_watcher->Watch(m_identifier.Get(),
                                 [target = m_target, method = m_method, name = std::string(name)] {
                                     (target->*method)(name.c_str(), nullptr);
                                 });
        } else {
            (m_target->*m_method)(name, *source);
        }
        return true;
    }

private:
    const IConstAppObjectsDictionary& m_objects;
    TTarget* m_target;
    TMethod m_method;
    CCommandText m_identifier;
    CCommandText m_alias;
    Runtime::CTargetWatcher* m_watcher;
};

// A reporting TConnectCommand whose member type is deduced (a setter taking a pointer to const,
// a member of a base class); the caller owns the new command.
template <class TSource, class TTarget, class TMethod>
Core::TIReturnCommand<bool>*
NewConnectCommand(const IConstAppObjectsDictionary& objects, TTarget* target, TMethod method,
                  const char* identifier, Runtime::CTargetWatcher* watcher = nullptr,
                  TMethod release = nullptr) {
    return new TConnectCommand<TTarget, TSource, TMethod>(objects, target, method, identifier, true,
                                                          watcher, release);
}

} // namespace Tovik::AppEngine
