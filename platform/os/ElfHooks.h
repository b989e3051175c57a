#pragma once

// The ELF side of function redirection: the loaded objects, their import slots (the
// jump-slot and GLOB_DAT entries of the global offset table) and their dynamic symbol
// tables, and the real dynamic-loading functions.
//
// Sanitizer runtimes interpose some C library functions (dlopen, signal, sigaction) in
// front of the real ones. Every look-up here reaches the C library's own function, and
// the runtimes themselves are recognisable so that callers can leave them alone.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace os {

// One loaded object as the dynamic linker reports it.
struct LoadedObject
{
    const char* name = "";      // as loaded; "" for the main program
    std::uintptr_t base = 0;    // load bias
    const void* headers = nullptr;  // program headers
    unsigned headerCount = 0;
};

// Visits every loaded object while the dynamic linker keeps its list still, so that no
// object can be unloaded during the visit. The visitor must not load, unload or look up
// anything through the dynamic linker.
void ForEachLoadedObject(const std::function<void(const LoadedObject&)>& visit);

// Whether one of the object's loadable segments holds the address.
bool ObjectContains(const LoadedObject& object, const void* address);

// Whether the object is a sanitizer runtime (ASan, UBSan, LSan, TSan).
bool IsSanitizerRuntime(const LoadedObject& object);

// Calls rewrite for every jump-slot and GLOB_DAT slot of the object bound (or to be bound
// lazily) to the named symbol, with the slot and its content; rewrite returns the value to
// store, or the content to leave the slot alone. Read-only pages (RELRO) are opened for the
// write and closed again. Returns the number of slots changed.
std::size_t RewriteImportSlots(const LoadedObject& object, const char* symbol,
                               const std::function<void*(void** slot, void* current)>& rewrite);

// Makes the object's dynamic symbol table entry of the name point to the address, so that a
// later dlsym on the object answers it. False when the object defines no such symbol or the
// table cannot be written.
bool RewriteExport(const LoadedObject& object, const char* symbol, const void* address);

// The base of the object a dlopen handle stands for; false for an unknown handle.
bool HandleBase(void* handle, std::uintptr_t& base);

// The named function of an already loaded module (no load happens); null when the module is
// not loaded or does not export the function.
void* FindFunction(const char* module, const char* function);

// The C library's own dlopen and dlsym, whatever stands in front of them.
void* RealDlopen(const char* file, int flags);
void* RealDlsym(void* handle, const char* symbol);

// What dlsym(RTLD_NEXT, symbol) answers when called from code at caller: the first
// definition in an object loaded after the caller's. Null when there is none.
void* LookupNext(const void* caller, const char* symbol);

}  // namespace os
