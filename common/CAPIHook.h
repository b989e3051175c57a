#pragma once

// Redirects one function of a shared library, in the whole process, to a replacement: every
// loaded object's import slots for the function (its jump-slot and GLOB_DAT entries, bound
// or still lazy) are rewritten to point to the replacement.
//
//   CAPIHook hook("libc.so.6", "sigaction", reinterpret_cast<void*>(&MySigaction), true);
//
// While any hook lives, dlopen and dlsym are redirected as well: after every successful load
// all live hooks are applied to all objects again, and dlsym answers the replacement for a
// hooked function. The object that holds this code is left unpatched unless a hook asks for
// it, so that the replacements themselves reach the real functions; sanitizer runtimes and
// the library that defines a function are never patched.
//
// Linux forms: slots are matched by the symbol's name, whatever they are bound to (a
// sanitizer may stand in front of the real function); destruction writes back what each slot
// held before. There are no data-file loads to leave out, and a dlopen through a redirected
// slot searches the run paths of this program rather than those of its caller.

#include <boost/noncopyable.hpp>

namespace os {
struct LoadedObject;
}

class CAPIHook : private boost::noncopyable
{
public:
    // moduleName: the library that exports the function, by the name it was loaded under
    // ("libc.so.6"); it must be loaded already. A function that is not found is logged and
    // leaves the hook inert.
    CAPIHook(const char* moduleName, const char* functionName, void* replacement, bool includeOwnModule);
    ~CAPIHook();

    // The function the hook replaces; null when it was not found.
    void* GetRealFunction() const { return m_realFunction; }

    // Points the import slots of the function in all objects to replacement. With current
    // null every slot that does not hold replacement yet is taken; otherwise only slots that
    // hold current, and they get back what they held before the hook (replacement when that
    // is not known).
    static void PatchAllModules(const char* functionName, void* current, void* replacement, bool includeOwnModule);
    static void PatchModuleImports(const os::LoadedObject& module, const char* functionName, void* current,
                                   void* replacement);
    // Makes the loaded object of the dlopen handle export replacement under the function's
    // name, for later look-ups. False when it defines no such function.
    static bool PatchModuleExports(void* module, const char* functionName, void* replacement);
    // Applies every live hook to all objects again after a load.
    static void RepatchAfterLoad(void* module, int flags);

    // The replacements of dlopen and dlsym.
    static void* OnDlopen(const char* file, int flags);
    static void* OnDlsym(void* handle, const char* symbol);

private:
    struct LoaderHook
    {
    };
    CAPIHook(const char* moduleName, const char* functionName, void* replacement, LoaderHook);

    void Install(bool includeOwnModule);
    void Remove();
    static void PatchAllModulesLocked(const char* functionName, void* current, void* replacement,
                                      bool includeOwnModule, const void* definition);

    bool m_includeOwnModule = false;
    CAPIHook* m_next = nullptr;
    const char* m_moduleName;
    const char* m_functionName;
    void* m_realFunction = nullptr;
    void* m_replacement;
    bool m_loaderHook = false;
};
