/*
 * Reads the ELF structures of objects already loaded into the process and changes which function a
 * symbol name leads to. RewriteImportSlots replaces pointers through which an object calls others,
 * and RewriteExport changes the address an object offers under a name; both start with
 * ReadDynamic, compare names through SymbolName and store through WriteWord, which lifts write
 * protection when it has to. The look-ups by name go through the pointers kept by Real(), so that
 * slots rewritten later do not catch them.
 */
#include "ElfHooks.h"

#include <cstring>

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

namespace os {

namespace {

#if defined(__x86_64__)
// The two relocation kinds whose slots receive the address of an imported symbol: jump slots serve
// calls through the procedure linkage table, the other kind serves addresses read from the global
// offset table.
constexpr unsigned kJumpSlot = R_X86_64_JUMP_SLOT;
constexpr unsigned kGlobDat = R_X86_64_GLOB_DAT;
#elif defined(__aarch64__)
constexpr unsigned kJumpSlot = R_AARCH64_JUMP_SLOT;
constexpr unsigned kGlobDat = R_AARCH64_GLOB_DAT;
#elif defined(__i386__)
constexpr unsigned kJumpSlot = R_386_JMP_SLOT;
constexpr unsigned kGlobDat = R_386_GLOB_DAT;
#else
#error "import slots are not known for this architecture"
#endif

#if __ELF_NATIVE_CLASS == 64
// Symbol index and type are packed into one word, split differently by class: 64-bit objects keep
// the index in the upper 32 bits, 32-bit objects in the upper 24. A 64-bit value of
// 0x0000000500000007 means symbol 5, type 7.
inline std::size_t RelocationSymbol(ElfW(Xword) info) { return ELF64_R_SYM(info); }
inline unsigned RelocationType(ElfW(Xword) info) { return ELF64_R_TYPE(info); }
#else
inline std::size_t RelocationSymbol(ElfW(Word) info) { return ELF32_R_SYM(info); }
inline unsigned RelocationType(ElfW(Word) info) { return ELF32_R_TYPE(info); }
#endif

const ElfW(Phdr)* Headers(const LoadedObject& object)
{
    return static_cast<const ElfW(Phdr)*>(object.headers);
}

// The dynamic linker turns most address entries of the dynamic section into absolute
// addresses; entries of objects whose section stays read-only (the vDSO) are left relative.
std::uintptr_t DynamicAddress(const LoadedObject& object, ElfW(Addr) value)
{
    return value < object.base ? object.base + value : value;
}

// What the dynamic section says about one object. A field left at null or zero means that the
// entry was absent. The pointers lead into the object's own mapping, so they hold only while it
// stays loaded.
struct DynamicInfo
{
    const ElfW(Sym)* symbols = nullptr;
    const char* strings = nullptr;
    std::size_t stringsSize = 0;
    const std::uint32_t* hash = nullptr;
    const std::uint32_t* gnuHash = nullptr;
    std::uintptr_t pltRelocations = 0;
    std::size_t pltRelocationsSize = 0;
    bool pltIsRela = false;
    std::uintptr_t rela = 0;
    std::size_t relaSize = 0;
    std::uintptr_t rel = 0;
    std::size_t relSize = 0;
};

bool ReadDynamic(const LoadedObject& object, DynamicInfo& info)
{
    const ElfW(Dyn)* dynamic = nullptr;
    for (unsigned i = 0; i < object.headerCount; ++i)
        if (Headers(object)[i].p_type == PT_DYNAMIC)
            dynamic = reinterpret_cast<const ElfW(Dyn)*>(object.base + Headers(object)[i].p_vaddr);
    if (!dynamic)
        return false;
    // The section carries no count; an entry tagged DT_NULL ends it. Addresses pass through
    // DynamicAddress, whereas sizes are plain numbers and are taken as they are.
    for (const ElfW(Dyn)* entry = dynamic; entry->d_tag != DT_NULL; ++entry) {
        switch (entry->d_tag) {
        case DT_SYMTAB:
            info.symbols = reinterpret_cast<const ElfW(Sym)*>(DynamicAddress(object, entry->d_un.d_ptr));
            break;
        case DT_STRTAB:
            info.strings = reinterpret_cast<const char*>(DynamicAddress(object, entry->d_un.d_ptr));
            break;
        case DT_STRSZ:
            info.stringsSize = entry->d_un.d_val;
            break;
        case DT_HASH:
            info.hash = reinterpret_cast<const std::uint32_t*>(DynamicAddress(object, entry->d_un.d_ptr));
            break;
        case DT_GNU_HASH:
            info.gnuHash = reinterpret_cast<const std::uint32_t*>(DynamicAddress(object, entry->d_un.d_ptr));
            break;
        case DT_JMPREL:
            info.pltRelocations = DynamicAddress(object, entry->d_un.d_ptr);
            break;
        case DT_PLTRELSZ:
            info.pltRelocationsSize = entry->d_un.d_val;
            break;
        // Tells which of the two record layouts the jump-slot table uses; RewriteImportSlots picks
        // the template argument by it.
        case DT_PLTREL:
            info.pltIsRela = entry->d_un.d_val == DT_RELA;
            break;
        case DT_RELA:
            info.rela = DynamicAddress(object, entry->d_un.d_ptr);
            break;
        case DT_RELASZ:
            info.relaSize = entry->d_un.d_val;
            break;
        case DT_REL:
            info.rel = DynamicAddress(object, entry->d_un.d_ptr);
            break;
        case DT_RELSZ:
            info.relSize = entry->d_un.d_val;
            break;
        default:
            break;
        }
    }
    // Without symbols and their names nothing can be matched. The hash and relocation tables are
    // optional, and their users test for them.
    return info.symbols && info.strings;
}

// An offset beyond the string table gives an empty name. That can match no request, since both
// rewriting functions turn down an empty symbol.
const char* SymbolName(const DynamicInfo& info, std::size_t index)
{
    const ElfW(Word) offset = info.symbols[index].st_name;
    if (info.stringsSize && offset >= info.stringsSize)
        return "";
    return info.strings + offset;
}

// The count of dynamic symbols, which the dynamic section does not state directly.
std::size_t SymbolCount(const DynamicInfo& info)
{
    if (info.hash)
        return info.hash[1];  // nchain
    // With neither hash table the count is unknown; 0 makes RewriteExport find nothing rather than
    // read past the table.
    if (!info.gnuHash)
        return 0;
    // The GNU table has four header words, then filter words as wide as an address, then the
    // buckets, then the chains. Symbols below symbolOffset are not hashed and have no chain entry.
    const std::uint32_t bucketCount = info.gnuHash[0];
    const std::uint32_t symbolOffset = info.gnuHash[1];
    const std::uint32_t bloomSize = info.gnuHash[2];
    const auto* bloom = reinterpret_cast<const ElfW(Addr)*>(info.gnuHash + 4);
    const auto* buckets = reinterpret_cast<const std::uint32_t*>(bloom + bloomSize);
    const std::uint32_t* chain = buckets + bucketCount;
    std::uint32_t last = 0;
    // Each bucket holds the index of its first symbol, and the chains lie in symbol order, so the
    // highest start belongs to the last chain.
    for (std::uint32_t i = 0; i < bucketCount; ++i)
        if (buckets[i] > last)
            last = buckets[i];
    // Here every bucket is empty, which leaves only the symbols that are not hashed.
    if (last < symbolOffset)
        return symbolOffset;
    // A set lowest bit marks the end of a chain. With symbolOffset 10, a highest start of 14 and
    // chain words 4 and 5 even but 6 odd, last stops at 16 and the count is 17.
    while ((chain[last - symbolOffset] & 1) == 0)
        ++last;
    return last + 1;
}

std::uintptr_t PageSize()
{
    static const std::uintptr_t size = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

// The protection that the dynamic linker left on the page of an address of the object;
// false when no loadable segment holds it.
bool Protection(const LoadedObject& object, std::uintptr_t address, int& protection)
{
    bool found = false;
    for (unsigned i = 0; i < object.headerCount; ++i) {
        const ElfW(Phdr)& header = Headers(object)[i];
        const std::uintptr_t start = object.base + header.p_vaddr;
        if (header.p_type != PT_LOAD || address < start || address >= start + header.p_memsz)
            continue;
        // Starts from the flags of the segment; the second loop then takes writing away where
        // start-up has sealed the page.
        protection = ((header.p_flags & PF_R) ? PROT_READ : 0) | ((header.p_flags & PF_W) ? PROT_WRITE : 0) |
                     ((header.p_flags & PF_X) ? PROT_EXEC : 0);
        found = true;
    }
    if (!found)
        return false;
    // Relocated data that is made read-only after start-up: whole pages only, the last partial
    // page stays writable.
    for (unsigned i = 0; i < object.headerCount; ++i) {
        const ElfW(Phdr)& header = Headers(object)[i];
        if (header.p_type != PT_GNU_RELRO)
            continue;
        // Both ends are rounded down. With 4096-byte pages a range from 0x3d00 to 0x4a00 seals
        // 0x3000 up to 0x4000, so an address of 0x4100 remains writable.
        const std::uintptr_t start = (object.base + header.p_vaddr) & ~(PageSize() - 1);
        const std::uintptr_t end = (object.base + header.p_vaddr + header.p_memsz) & ~(PageSize() - 1);
        if (address >= start && address < end)
            protection &= ~PROT_WRITE;
    }
    return true;
}

// Replaces one word inside the object, making its page writable for the moment if needed. False,
// with nothing stored, when the address is in no loadable segment or the protection cannot be
// changed.
template <typename Word>
bool WriteWord(const LoadedObject& object, Word* at, Word value)
{
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(at);
    int protection = 0;
    if (!Protection(object, address, protection))
        return false;
    if (protection & PROT_WRITE) {
        // Other threads may be calling through this word, so it is replaced in one atomic store:
        // they find either the old or the new value.
        __atomic_store_n(at, value, __ATOMIC_RELEASE);
        return true;
    }
    // mprotect works on whole pages. An 8-byte word at 0x5ff8 ends at 0x5fff, so first and last
    // are both 0x5000 and the length is one page; a word crossing a boundary would get two.
    const std::uintptr_t first = address & ~(PageSize() - 1);
    const std::uintptr_t last = (address + sizeof(Word) - 1) & ~(PageSize() - 1);
    void* page = reinterpret_cast<void*>(first);
    const std::size_t length = last - first + PageSize();
    // Writing is added to the existing rights instead of replacing them, because other threads may
    // be reading from or executing the same page meanwhile.
    if (::mprotect(page, length, protection | PROT_WRITE) != 0)
        return false;
    __atomic_store_n(at, value, __ATOMIC_RELEASE);
    ::mprotect(page, length, protection);
    return true;
}

// Goes through one relocation table and offers each slot of the symbol to the callback. The record
// type is a parameter because Rel and Rela records differ in size, which sets both the step and
// the count: 240 bytes of 24-byte records are 10 entries.
template <typename Relocation>
std::size_t RewriteTable(const LoadedObject& object, const DynamicInfo& info, std::uintptr_t table,
                         std::size_t size, const char* symbol,
                         const std::function<void*(void**, void*)>& rewrite)
{
    std::size_t changed = 0;
    const auto* relocation = reinterpret_cast<const Relocation*>(table);
    for (std::size_t i = 0; i < size / sizeof(Relocation); ++i, ++relocation) {
        const unsigned type = RelocationType(relocation->r_info);
        if (type != kJumpSlot && type != kGlobDat)
            continue;
        const std::size_t index = RelocationSymbol(relocation->r_info);
        // Index 0 is the reserved empty symbol, used by relocations that name none.
        if (index == 0 || std::strcmp(SymbolName(info, index), symbol) != 0)
            continue;
        void** slot = reinterpret_cast<void**>(object.base + relocation->r_offset);
        void* const current = __atomic_load_n(slot, __ATOMIC_ACQUIRE);
        // The callback sees the slot and its present value, and leaves the slot alone by returning
        // that value. Only slots whose value was really replaced are counted.
        void* const wanted = rewrite(slot, current);
        if (wanted != current && WriteWord(object, slot, wanted))
            ++changed;
    }
    return changed;
}

struct RealFunctions
{
    void* (*dlopen)(const char*, int) = nullptr;
    void* (*dlsym)(void*, const char*) = nullptr;
};

// Resolved once, through the C library's handle: a sanitizer's dlopen in front of it is
// skipped, and so is any redirection placed on this program's own slots later.
const RealFunctions& Real()
{
    static const RealFunctions functions = [] {
        RealFunctions result;
        // RTLD_NOLOAD gives a handle only if the library is already loaded. The handle adds a
        // reference, which the dlclose below gives back without unloading a library the process
        // still uses.
        void* libc = ::dlopen("libc.so.6", RTLD_LAZY | RTLD_NOLOAD);
        if (libc) {
            result.dlopen = reinterpret_cast<void* (*)(const char*, int)>(::dlsym(libc, "dlopen"));
            result.dlsym = reinterpret_cast<void* (*)(void*, const char*)>(::dlsym(libc, "dlsym"));
            ::dlclose(libc);
        }
        // Without a result from the C library's handle, the functions this program is linked to
        // are used, so callers never meet a null pointer.
        if (!result.dlopen)
            result.dlopen = &::dlopen;
        if (!result.dlsym)
            result.dlsym = &::dlsym;
        return result;
    }();
    return functions;
}

}  // namespace

void ForEachLoadedObject(const std::function<void(const LoadedObject&)>& visit)
{
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* context) -> int {
            // The C interface takes no std::function, so the visitor travels through the context
            // pointer; the const_cast serves only that passage. Returning 0 keeps the iteration
            // going, and a missing name becomes an empty string.
            LoadedObject object;
            object.name = info->dlpi_name ? info->dlpi_name : "";
            object.base = info->dlpi_addr;
            object.headers = info->dlpi_phdr;
            object.headerCount = info->dlpi_phnum;
            (*static_cast<const std::function<void(const LoadedObject&)>*>(context))(object);
            return 0;
        },
        const_cast<std::function<void(const LoadedObject&)>*>(&visit));
}

// True when the address lies in a loadable segment, end excluded. With base 0x10000, a segment at
// 0x1000 of size 0x200 covers 0x11000 to 0x111ff. The size in memory is used, so zero-initialised
// data counts too.
bool ObjectContains(const LoadedObject& object, const void* address)
{
    const std::uintptr_t value = reinterpret_cast<std::uintptr_t>(address);
    for (unsigned i = 0; i < object.headerCount; ++i) {
        const ElfW(Phdr)& header = Headers(object)[i];
        const std::uintptr_t start = object.base + header.p_vaddr;
        if (header.p_type == PT_LOAD && value >= start && value < start + header.p_memsz)
            return true;
    }
    return false;
}

// Compares only the start of the file name, so that a version suffix does not matter:
// "/usr/lib/libasan.so.8" is cut to "libasan.so.8" and matches "libasan.so".
bool IsSanitizerRuntime(const LoadedObject& object)
{
    const char* slash = std::strrchr(object.name, '/');
    const char* file = slash ? slash + 1 : object.name;
    for (const char* runtime : {"libasan.so", "libubsan.so", "liblsan.so", "libtsan.so", "libhwasan.so"})
        if (std::strncmp(file, runtime, std::strlen(runtime)) == 0)
            return true;
    return false;
}

// Returns how many slots changed; 0 also covers an empty symbol and an object whose dynamic
// section cannot be used. Jump slots have a table of their own, so up to three tables are
// searched.
std::size_t RewriteImportSlots(const LoadedObject& object, const char* symbol,
                               const std::function<void*(void** slot, void* current)>& rewrite)
{
    DynamicInfo info;
    if (!symbol || !*symbol || !ReadDynamic(object, info))
        return 0;
    std::size_t changed = 0;
    if (info.pltRelocations) {
        if (info.pltIsRela)
            changed += RewriteTable<ElfW(Rela)>(object, info, info.pltRelocations, info.pltRelocationsSize,
                                                symbol, rewrite);
        else
            changed += RewriteTable<ElfW(Rel)>(object, info, info.pltRelocations, info.pltRelocationsSize,
                                               symbol, rewrite);
    }
    // The address of a function taken in position-independent code goes through a GLOB_DAT
    // slot among the ordinary relocations.
    if (info.rela)
        changed += RewriteTable<ElfW(Rela)>(object, info, info.rela, info.relaSize, symbol, rewrite);
    if (info.rel)
        changed += RewriteTable<ElfW(Rel)>(object, info, info.rel, info.relSize, symbol, rewrite);
    return changed;
}

// Changes the symbol table itself, so it affects look-ups made afterwards; slots that are already
// bound keep their old target. The stored value is the distance from the base: address 0x1000 with
// base 0x5000 wraps to a huge number, and adding the base again gives 0x1000.
bool RewriteExport(const LoadedObject& object, const char* symbol, const void* address)
{
    DynamicInfo info;
    if (!symbol || !*symbol || !ReadDynamic(object, info))
        return false;
    const std::size_t count = SymbolCount(info);
    // Entry 0 is the reserved empty symbol. Undefined entries are the object's imports, which
    // offer no address to others.
    for (std::size_t i = 1; i < count; ++i) {
        const ElfW(Sym)& entry = info.symbols[i];
        if (entry.st_shndx == SHN_UNDEF || std::strcmp(SymbolName(info, i), symbol) != 0)
            continue;
        // Symbol values are relative to the load bias; unsigned wrap-around also expresses an
        // address below it.
        const ElfW(Addr) value = reinterpret_cast<std::uintptr_t>(address) - object.base;
        // The first definition decides: the search ends here even when the write fails.
        return WriteWord(object, const_cast<ElfW(Addr)*>(&entry.st_value), value);
    }
    return false;
}

// Gives the load bias of the object behind a handle, the number to add to its ELF addresses. When
// the result is false, base is left untouched.
bool HandleBase(void* handle, std::uintptr_t& base)
{
    link_map* map = nullptr;
    if (!handle || ::dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map)
        return false;
    base = map->l_addr;
    return true;
}

// Finds a function only in a module that is already loaded and never loads one. The handle is
// released before returning, so the address is good only while something else keeps the module
// loaded.
void* FindFunction(const char* module, const char* function)
{
    if (!module || !function)
        return nullptr;
    void* handle = Real().dlopen(module, RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        return nullptr;
    void* address = Real().dlsym(handle, function);
    ::dlclose(handle);
    return address;
}

void* RealDlopen(const char* file, int flags)
{
    return Real().dlopen(file, flags);
}

// With RTLD_NEXT as handle, dlsym goes by the object that calls it, which here is the one holding
// this code. LookupNext is told the caller instead.
void* RealDlsym(void* handle, const char* symbol)
{
    return Real().dlsym(handle, symbol);
}

// Finds the next definition of the symbol after the object that contains the caller, in the order
// of the loader's list. Null when the caller belongs to no known object or no later object defines
// the symbol.
void* LookupNext(const void* caller, const char* symbol)
{
    Dl_info callerInfo;
    link_map* callerMap = nullptr;
    if (!::dladdr1(caller, &callerInfo, reinterpret_cast<void**>(&callerMap), RTLD_DL_LINKMAP) || !callerMap)
        return nullptr;
    for (link_map* map = callerMap->l_next; map; map = map->l_next) {
        // Objects are reopened by name, so an entry without one cannot be asked.
        if (!map->l_name || !*map->l_name)
            continue;
        void* handle = Real().dlopen(map->l_name, RTLD_LAZY | RTLD_NOLOAD);
        if (!handle)
            continue;
        // A handle's look-up also searches the object's dependencies: count only a definition
        // in the object itself.
        void* address = Real().dlsym(handle, symbol);
        ::dlclose(handle);
        // The object that owns the address found is compared with the one being asked; a
        // definition that came from a dependency is passed over here.
        Dl_info info;
        link_map* defining = nullptr;
        if (address && ::dladdr1(address, &info, reinterpret_cast<void**>(&defining), RTLD_DL_LINKMAP) &&
            defining == map)
            return address;
    }
    return nullptr;
}

}  // namespace os
