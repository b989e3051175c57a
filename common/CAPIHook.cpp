/*
 * Redirects calls to a named function by overwriting the import slots of loaded objects, and
 * writes the recorded contents back when the hook is destroyed. A constructor finds the real
 * function, links the hook into a shared list and patches what is loaded. The first user hook also
 * installs two internal hooks, on dlopen and dlsym, so that objects loaded later get patched and
 * looked-up addresses lead to the replacement; the last user hook to go removes them. One mutex
 * guards the list, the slot records and the count.
 */
#include "CAPIHook.h"

#include "ElfHooks.h"
#include "Logging.h"
#include "OsServices.h"
#include "System.h"

#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include <dlfcn.h>

namespace {

// What each live hook changed, so that its removal writes back exactly what was there: a
// lazy-binding stub, a sanitizer's interposer or the real function.
using SlotRecord = std::map<void**, void*>;

struct HookState
{
    // Recursive: the public patch operations may be called from inside the list's walk.
    std::recursive_mutex mutex;
    // Head of a list linked through m_next, newest hook first. It does not own the hooks; each
    // unlinks itself in Remove.
    CAPIHook* first = nullptr;
    std::map<const CAPIHook*, SlotRecord> originals;
    // Counts hooks made by the public constructor only, since the two loader hooks must not keep
    // themselves alive.
    int userHooks = 0;
    CAPIHook* dlopenHook = nullptr;
    CAPIHook* dlsymHook = nullptr;
};

HookState& State()
{
    // Never deleted, so hooks with static lifetime can still reach it while the program shuts
    // down.
    static HookState* state = new HookState;
    return *state;
}

// An address inside this library, by which PatchObjects recognises its own module.
void* OwnCode()
{
    return reinterpret_cast<void*>(&CAPIHook::OnDlopen);
}

// Works in two modes. With a null current it installs: each slot of that name gets the
// replacement, whatever it held. Otherwise it changes only slots that hold current, preferring the
// recorded content over the replacement passed in.
void RewriteModule(const os::LoadedObject& module, const char* functionName, void* current, void* replacement,
                   SlotRecord* record)
{
    os::RewriteImportSlots(module, functionName, [&](void** slot, void* content) -> void* {
        if (!current) {
            // A slot already patched is left alone. Repeated passes after each dlopen would
            // otherwise record the replacement as the original, and removal would then restore the
            // hook itself.
            if (content == replacement)
                return content;
            if (record)
                (*record)[slot] = content;
            return replacement;
        }
        // A slot that something else has changed since is not touched.
        if (content != current)
            return content;
        void* previous = replacement;
        if (record) {
            const auto found = record->find(slot);
            if (found != record->end()) {
                // The recorded content may differ from the real function, so it wins; replacement
                // is only the fallback for slots without a record.
                previous = found->second;
                record->erase(found);
            }
        }
        return previous;
    });
}

void PatchObjects(const char* functionName, void* current, void* replacement, bool includeOwnModule,
                  const void* definition, SlotRecord* record)
{
    const void* own = OwnCode();
    os::ForEachLoadedObject([&](const os::LoadedObject& module) {
        // A sanitizer runtime reaches the real functions through its own pointers and must keep
        // doing so; the defining library would call itself through the replacement.
        if (os::IsSanitizerRuntime(module) || (definition && os::ObjectContains(module, definition)))
            return;
        if (!includeOwnModule && os::ObjectContains(module, own))
            return;
        RewriteModule(module, functionName, current, replacement, record);
    });
}

}  // namespace

CAPIHook::CAPIHook(const char* moduleName, const char* functionName, void* replacement, bool includeOwnModule)
    : m_moduleName(moduleName), m_functionName(functionName), m_replacement(replacement)
{
    // dlopen and dlsym are followed only while someone needs it, not in every program that
    // links the library.
    HookState& state = State();
    bool first = false;
    {
        std::lock_guard<std::recursive_mutex> lock(state.mutex);
        // The count is tested and raised under the lock, so just one constructor sees 0 and
        // creates the loader hooks.
        first = state.userHooks++ == 0;
    }
    if (first) {
        // Built with the lock released, because Install looks functions up through the dynamic
        // linker. The LoaderHook constructor does not count itself, so this does not recurse.
        CAPIHook* dlopenHook =
            new CAPIHook("libc.so.6", "dlopen", reinterpret_cast<void*>(&CAPIHook::OnDlopen), LoaderHook());
        CAPIHook* dlsymHook =
            new CAPIHook("libc.so.6", "dlsym", reinterpret_cast<void*>(&CAPIHook::OnDlsym), LoaderHook());
        std::lock_guard<std::recursive_mutex> lock(state.mutex);
        state.dlopenHook = dlopenHook;
        state.dlsymHook = dlsymHook;
    }
    Install(includeOwnModule);
}

CAPIHook::CAPIHook(const char* moduleName, const char* functionName, void* replacement, LoaderHook)
    : m_moduleName(moduleName), m_functionName(functionName), m_replacement(replacement), m_loaderHook(true)
{
    Install(false);
}

void CAPIHook::Install(bool includeOwnModule)
{
    // The look-up goes through the dynamic linker: not under the list's lock.
    void* real = os::FindFunction(m_moduleName, m_functionName);
    {
        HookState& state = State();
        std::lock_guard<std::recursive_mutex> lock(state.mutex);
        // The hook is linked even when the function was not found; the walks over the list skip
        // such entries by testing m_realFunction.
        m_next = state.first;
        state.first = this;
        if (real) {
            m_realFunction = real;
            m_includeOwnModule = includeOwnModule;
            // Listing and patching happen under one lock, so a concurrent RepatchAfterLoad sees
            // the hook either not at all or with its slots recorded.
            PatchObjects(m_functionName, nullptr, m_replacement, includeOwnModule, real, &state.originals[this]);
        }
    }
    if (!real)
        Logger::Log(LOG_ERROR, "CAPIHook", "[%4u - %s] impossible to find %s", os::CurrentProcessId(),
                    System::GetModulePath(), m_functionName ? m_functionName : "");
}

CAPIHook::~CAPIHook()
{
    // Slots must be restored while this hook's record and list entry still exist.
    Remove();
    if (m_loaderHook)
        return;
    HookState& state = State();
    CAPIHook* dlopenHook = nullptr;
    CAPIHook* dlsymHook = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(state.mutex);
        if (--state.userHooks == 0) {
            // Taking the pointers out under the lock leaves the state empty for a later first
            // hook; the deletion itself follows after the release.
            std::swap(dlopenHook, state.dlopenHook);
            std::swap(dlsymHook, state.dlsymHook);
        }
    }
    delete dlsymHook;
    delete dlopenHook;
}

void CAPIHook::Remove()
{
    HookState& state = State();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    // The reverse of Install: slots holding the replacement get their recorded content back, with
    // the real function as fallback. A hook that found no function has patched nothing.
    if (m_realFunction)
        PatchObjects(m_functionName, m_replacement, m_realFunction, m_includeOwnModule, m_realFunction,
                     &state.originals[this]);
    state.originals.erase(this);
    if (state.first == this) {
        state.first = m_next;
    } else {
        for (CAPIHook* hook = state.first; hook; hook = hook->m_next) {
            if (hook->m_next == this) {
                hook->m_next = m_next;
                break;
            }
        }
    }
}

void CAPIHook::PatchAllModules(const char* functionName, void* current, void* replacement, bool includeOwnModule)
{
    HookState& state = State();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    const void* definition = nullptr;
    // The defining library is known only if a listed hook has this function name; otherwise
    // definition stays null and no object is skipped on that account.
    for (const CAPIHook* hook = state.first; hook; hook = hook->m_next)
        if (hook->m_realFunction && std::strcmp(hook->m_functionName, functionName) == 0)
            definition = hook->m_realFunction;
    // Without a record the old slot contents are not kept, so a caller who wants to undo this must
    // pass the two pointers the other way round.
    PatchObjects(functionName, current, replacement, includeOwnModule, definition, nullptr);
}

void CAPIHook::PatchModuleImports(const os::LoadedObject& module, const char* functionName, void* current,
                                  void* replacement)
{
    std::lock_guard<std::recursive_mutex> lock(State().mutex);
    RewriteModule(module, functionName, current, replacement, nullptr);
}

bool CAPIHook::PatchModuleExports(void* module, const char* functionName, void* replacement)
{
    // The handle is matched to a loaded object by base address; a handle that yields none makes
    // the call return false.
    std::uintptr_t base = 0;
    if (!os::HandleBase(module, base))
        return false;
    bool patched = false;
    os::ForEachLoadedObject([&](const os::LoadedObject& object) {
        if (!patched && object.base == base)
            patched = os::RewriteExport(object, functionName, replacement);
    });
    return patched;
}

// Goes through all loaded objects rather than just the new one, since a load can bring in
// dependencies as well. Slots patched earlier are recognised and skipped, and a null handle from a
// failed load ends the call at once.
void CAPIHook::RepatchAfterLoad(void* module, int)
{
    if (!module)
        return;
    HookState& state = State();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    for (CAPIHook* hook = state.first; hook; hook = hook->m_next)
        if (hook->m_realFunction)
            PatchObjects(hook->m_functionName, nullptr, hook->m_replacement, false, hook->m_realFunction,
                         &state.originals[hook]);
}

void* CAPIHook::OnDlopen(const char* file, int flags)
{
    // The load runs before the list's lock is taken, so constructors of the new library do not run
    // under it.
    void* handle = os::RealDlopen(file, flags);
    RepatchAfterLoad(handle, flags);
    return handle;
}

// Gives callers that look a hooked function up by name the replacement, which import slots alone
// would not cover. Failed look-ups and null symbols are passed through unchanged.
void* CAPIHook::OnDlsym(void* handle, const char* symbol)
{
    // The real dlsym would search after this code's object, not after the caller's.
    void* result = handle == RTLD_NEXT ? os::LookupNext(__builtin_return_address(0), symbol)
                                       : os::RealDlsym(handle, symbol);
    if (!result || !symbol)
        return result;
    HookState& state = State();
    std::lock_guard<std::recursive_mutex> lock(state.mutex);
    // Matched by name as well: a sanitizer's interposer answers in place of the real function.
    for (const CAPIHook* hook = state.first; hook; hook = hook->m_next)
        if (hook->m_realFunction && (result == hook->m_realFunction || std::strcmp(symbol, hook->m_functionName) == 0))
            return hook->m_replacement;
    return result;
}
