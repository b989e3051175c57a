#pragma once
// The check in every enumeration setter of the generated protocol classes (the build puts
// it there in place of the generator's assert). The setters are inline and so compiled
// into their callers' units: a check that hung on NDEBUG would be gone from every caller
// built for release. This one is there in every build type, in every unit.

namespace protocolcheck {

// Writes the failed check to standard error and stops the process, as a failed assert does.
[[noreturn]] void EnumValueOutOfRange(const char* file, int line, const char* check);

}  // namespace protocolcheck

#define QUOREL_PROTOCOL_ENUM_CHECK(condition)                                                                      \
    ((condition) ? static_cast<void>(0) : ::protocolcheck::EnumValueOutOfRange(__FILE__, __LINE__, #condition))
