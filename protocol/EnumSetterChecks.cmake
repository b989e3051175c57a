# Run on a generated header after the protocol compiler: its enumeration setters check
# their value with the protocol's own check, which no build type compiles out, instead of
# assert. Usage: cmake -DHEADER=<file.pb.h> -P EnumSetterChecks.cmake
file(READ "${HEADER}" text)
string(FIND "${text}" "#include \"ProtocolEnumCheck.h\"" included)
if(included EQUAL -1)
  string(REGEX REPLACE "assert\\(([A-Za-z0-9_:]+_IsValid\\(value\\))\\);" "QUOREL_PROTOCOL_ENUM_CHECK(\\1);"
         text "${text}")
  string(REGEX MATCHALL "[^A-Za-z0-9_]assert\\(" left "${text}")
  list(LENGTH left leftCount)
  if(NOT leftCount EQUAL 0)
    message(FATAL_ERROR "${HEADER}: ${leftCount} checks of an unknown form left as assert")
  endif()
  string(REPLACE "#include <limits>\n" "#include <limits>\n#include \"ProtocolEnumCheck.h\"\n" text "${text}")
  file(WRITE "${HEADER}" "${text}")
endif()
