#pragma once
// A module library loaded into the test process as the host loads it. A test's own
// struct derives from it, holds the export pointers and binds each by name with Load;
// the names the library lacks collect in Missing.
#include <dlfcn.h>

#include <string>

class TLoadedModule {
public:
    explicit TLoadedModule(const char* path) : Handle(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {}
    ~TLoadedModule()
    {
        if (Handle)
            dlclose(Handle);
    }
    TLoadedModule(const TLoadedModule&) = delete;
    TLoadedModule& operator=(const TLoadedModule&) = delete;

    template <typename F>
    void Load(F& f, const char* name)
    {
        f = Handle ? reinterpret_cast<F>(dlsym(Handle, name)) : nullptr;
        if (!f)
            Missing += std::string(name) + " ";
    }

    void* Handle;
    std::string Missing;
};
