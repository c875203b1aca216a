#pragma once
// One instance per process, created on first use from any thread.
//
// The instance is a function-local static of GetInstance, so its creation is
// thread-safe and it is destroyed at exit. GetInstance is deliberately not
// inline: a class whose instance must be shared with dlopen'ed plug-ins
// declares `extern template class Singleton<X>;` in its header and
// instantiates it in one source file of its library. Every other module then
// calls that one definition instead of compiling a copy (with a static of its
// own) into itself, so the plug-ins, the libraries and the program all see
// the same object. Classes used inside one library only may skip that step:
// their implicit instantiations are merged by the dynamic linker as long as
// symbols keep default visibility.

template <class T>
class Singleton {
public:
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

    static T& GetInstance();

protected:
    Singleton() = default;
    virtual ~Singleton() = default;
};

template <class T>
T& Singleton<T>::GetInstance()
{
    static T s_instance;
    return s_instance;
}
