#pragma once

#include <cassert>
#include <type_traits>

namespace Tovik::Core {

// Commands: small objects that do one thing when executed. Events keep commands as listeners,
// timers and thread invokers run them, and loaders queue them for later steps.
//
// Ownership: a command never owns its target. Whoever creates a command owns it and deletes it
// through the interface's virtual destructor (an event provider only refers to its listeners).
// Threads: a command runs on the thread that executes it; commands hold no lock of their own.
// The member-function adapters below neither allocate nor block, so they are as safe on the
// audio thread as the member function they call.

class ICommand {
public:
    virtual void Execute() = 0;
    virtual ~ICommand() = default;
};

template <class A>
class TIArgCommand {
public:
    virtual void Execute(A argument) = 0;
    virtual ~TIArgCommand() = default;
};

template <class R>
class TIReturnCommand {
public:
    virtual R Execute() = 0;
    virtual ~TIReturnCommand() = default;
};

template <class R, class A>
class TIArgReturnCommand {
public:
    virtual R Execute(A argument) = 0;
    virtual ~TIArgReturnCommand() = default;
};

// Calls a member function of a target. A command without target or function does nothing, so a
// listener that was never bound is harmless rather than a crash.
template <class C>
class TCommand : public ICommand {
public:
    using Method = void (C::*)();

    TCommand(C* target, Method method)
        : m_target(target)
        , m_method(method) {}

    void Execute() override {
        if (m_target && m_method)
            (m_target->*m_method)();
    }

private:
    C* m_target;
    Method m_method;
};

// TCommand over a const member function of a const target.
template <class C>
class TConstCommand : public ICommand {
public:
    using Method = void (C::*)() const;

    TConstCommand(const C* target, Method method)
        : m_target(target)
        , m_method(method) {}

    void Execute() override {
        if (m_target && m_method)
            (m_target->*m_method)();
    }

private:
    const C* m_target;
    Method m_method;
};

// Calls a member function of a target with the argument it is executed with; does nothing when
// the target or the function is null.
template <class C, class A>
class TArgCommand : public TIArgCommand<A> {
public:
    using Target = C;
    using Argument = A;
    using Method = void (C::*)(A);

    TArgCommand(C* target, Method method)
        : m_target(target)
        , m_method(method) {}

    void Execute(A argument) override {
        if (m_target && m_method)
            (m_target->*m_method)(static_cast<A>(argument));
    }

private:
    C* m_target;
    Method m_method;
};

template <class C, class A>
class TConstArgCommand : public TIArgCommand<A> {
public:
    using Method = void (C::*)(A) const;

    TConstArgCommand(const C* target, Method method)
        : m_target(target)
        , m_method(method) {}

    void Execute(A argument) override {
        if (m_target && m_method)
            (m_target->*m_method)(static_cast<A>(argument));
    }

private:
    const C* m_target;
    Method m_method;
};

// Returns the result of a member function of the target. A result needs a function to produce
// it: target and function must not be null.
template <class C, class R>
class TReturnCommand : public TIReturnCommand<R> {
public:
    using Method = R (C::*)();

    TReturnCommand(C* target, Method method)
        : m_target(target)
        , m_method(method) {
        assert(target && method);
    }

    R Execute() override { return (m_target->*m_method)(); }

private:
    C* m_target;
    Method m_method;
};

template <class C, class R, class A>
class TArgReturnCommand : public TIArgReturnCommand<R, A> {
public:
    using Method = R (C::*)(A);

    TArgReturnCommand(C* target, Method method)
        : m_target(target)
        , m_method(method) {
        assert(target && method);
    }

    R Execute(A argument) override { return (m_target->*m_method)(static_cast<A>(argument)); }

private:
    C* m_target;
    Method m_method;
};

// An argument command bound to one stored argument, so that it can go wherever a plain command
// goes (an event's listener list, a thread invoker's queue). The wrapper may own the argument:
// when the ownership flag is exactly 1 and the argument is a non-null pointer, the destructor
// deletes it through its virtual destructor.
template <class TArgCmd>
class TArgCommandWrapper : public ICommand {
public:
    using Target = typename TArgCmd::Target;
    using Argument = typename TArgCmd::Argument;
    using Method = typename TArgCmd::Method;

    TArgCommandWrapper(Target* target, Method method, Argument argument, int argumentOwned = 0)
        : m_command(target, method)
        , m_argument(argument)
        , m_argumentOwned(argumentOwned) {}

    ~TArgCommandWrapper() override {
        if constexpr (std::is_pointer_v<Argument>) {
            if (m_argumentOwned == 1 && m_argument)
                delete m_argument;
        }
    }

    TArgCommandWrapper(const TArgCommandWrapper&) = delete;
    TArgCommandWrapper& operator=(const TArgCommandWrapper&) = delete;

    void Execute() override { m_command.Execute(m_argument); }

private:
    TArgCmd m_command;
    Argument m_argument;
    int m_argumentOwned;
};

} // namespace Tovik::Core
