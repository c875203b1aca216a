#pragma once
// One instance per process, created on first use from any thread.
//
// The instance is a function-local static of an inline template function.
// Our libraries keep default symbol visibility, so the dynamic linker binds
// every module (libraries and dlopen'ed plug-ins) to the one definition the
// first loaded module exported; the function-local static is therefore
// shared process-wide. Do not build with -fvisibility=hidden without
// exporting these instantiations.

template <class T>
class Singleton {
public:
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

    static T& GetInstance()
    {
        static T s_instance;
        return s_instance;
    }

protected:
    Singleton() = default;
    virtual ~Singleton() = default;
};
