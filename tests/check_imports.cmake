# Checks orvix.dll's import table and exports with objdump.
#   -DDLL=orvix.dll -DOBJDUMP=objdump -DX64=TRUE|FALSE
execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${DLL}")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]*" imports "${dump}")
string(TOLOWER "${imports}" imports)
message(STATUS "imports: ${imports}")
# Neither the engine nor WinINet: both are bound by name, WinINet on the first download, so
# that loading the library never loads them (nor what WinINet brings along).
foreach(name gdiplus wininet)
  if(imports MATCHES "${name}")
    message(FATAL_ERROR "orvix.dll imports ${name}: ${imports}")
  endif()
endforeach()
foreach(name kernel32 user32 gdi32 ole32 hostrt)
  if(NOT imports MATCHES "${name}\\.dll")
    message(FATAL_ERROR "orvix.dll does not import ${name}.dll: ${imports}")
  endif()
endforeach()
foreach(import ${imports})
  if(NOT import MATCHES "(kernel32|user32|gdi32|ole32|hostrt|msvcrt|advapi32|shell32|api-ms-win-crt-[a-z0-9-]+)\\.dll")
    message(FATAL_ERROR "unexpected import: ${import}")
  endif()
endforeach()
# The flat interface by plain name, and on x86 by its stdcall name as well (x64 has none).
set(stdcall_name "orvix_convert@12")
if(X64)
  set(stdcall_name "orvix_convert\n")
endif()
foreach(export "VMT\\$ORVIX" "TYPE\\$ORVIX" "_ZN5ORVIX9CONSTRUCTEv" "_ZN5ORVIX8DESTRUCTEv"
               "_ZN5ORVIX12CONVERTIMAGEEN4host3StrES1_"
               "orvix_create\n" ${stdcall_name} "orvix_set_message_callback\n")
  if(NOT dump MATCHES "${export}")
    message(FATAL_ERROR "orvix.dll does not export ${export}")
  endif()
endforeach()

# Every exported name is the interface or says it is internal: the C interface (plain and
# decorated), the host's class ORVIX (its members, virtual table, type information and the
# names the host binds: VMT$ORVIX, TYPE$ORVIX and the descriptor behind it), the loader and
# text converter classes of dll_loader.h, and pieces for the library's own tool, tests and
# bench, whose names carry the ABI tag "internal" (core/export.h).
string(FIND "${dump}" "[Ordinal/Name Pointer] Table" start)
string(SUBSTRING "${dump}" ${start} -1 names)
string(FIND "${names}" "\n\n" end)
string(SUBSTRING "${names}" 0 ${end} names)
string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]+" names "${names}")
set(groups class c loader internal)
set(c_pattern "^orvix_[a-z_]+(@[0-9]+)?$")
set(class_pattern "^(VMT\\$ORVIX|TYPE\\$ORVIX|orvix_type_descriptor$|_ZN5ORVIX|_ZT[VI]5ORVIX$)")
set(loader_pattern "^(_ZNK?9DLLLOADER|_ZT[VI]9DLLLOADER$|_ZN13WIDECONVERTER)")
set(internal_pattern "B8internal")
foreach(group ${groups})
  set(${group}_count 0)
endforeach()
foreach(name ${names})
  string(REGEX REPLACE "^\\[ *[0-9]+\\] " "" name "${name}")
  set(found "")
  foreach(group ${groups})
    if(NOT found AND name MATCHES "${${group}_pattern}")
      set(found ${group})
      math(EXPR ${group}_count "${${group}_count} + 1")
    endif()
  endforeach()
  if(NOT found)
    message(FATAL_ERROR
            "orvix.dll exports ${name}, which is neither the interface nor marked internal")
  endif()
endforeach()
message(STATUS "exports: ${c_count} C, ${class_count} class ORVIX, ${loader_count} DLLLOADER and "
               "WIDECONVERTER, ${internal_count} internal")
