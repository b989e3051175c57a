/*
 * Reports a failed enumeration check, flushing it explicitly because abort need not flush open
 * streams.
 */
#include "ProtocolEnumCheck.h"

#include <cstdio>
#include <cstdlib>

namespace protocolcheck {

void EnumValueOutOfRange(const char* file, int line, const char* check)
{
    std::fprintf(stderr, "%s:%d: enumeration value out of range: %s\n", file, line, check);
    std::fflush(stderr);
    std::abort();
}

}  // namespace protocolcheck
