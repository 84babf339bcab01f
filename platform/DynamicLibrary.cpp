/*
 * Wraps dlopen, dlsym and dlclose around one handle: Load first drops any library already held and
 * keeps the dlerror text on failure, and Symbol gives null when nothing is loaded.
 */
#include "DynamicLibrary.h"

#include <dlfcn.h>

bool DynamicLibrary::Load(const std::string& path)
{
    Unload();
    handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* e = ::dlerror();
        error_ = e ? e : "dlopen failed";
    }
    return handle_ != nullptr;
}

void DynamicLibrary::Unload()
{
    if (handle_)
        ::dlclose(handle_);
    handle_ = nullptr;
}

void* DynamicLibrary::Symbol(const char* name) const
{
    return handle_ ? ::dlsym(handle_, name) : nullptr;
}
