# cmake -DOBJDUMP=... -DPROGRAM=... -P CheckSystemImports.cmake
# Fails when PROGRAM imports any DLL besides the system DLLs below: the programs are
# copied to a machine as single files, without a MinGW runtime.
cmake_minimum_required(VERSION 3.25)
set(system_dlls kernel32 user32 gdi32 advapi32 shell32 shlwapi ole32 comctl32 msvcrt opengl32 glu32 winmm)
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot read the imports of ${PROGRAM}")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
foreach(import IN LISTS imports)
  string(REGEX REPLACE "DLL Name: " "" file "${import}")
  string(REGEX REPLACE "\\.dll$" "" dll "${file}")
  string(TOLOWER "${dll}" dll)
  if(NOT dll IN_LIST system_dlls)
    message(FATAL_ERROR "${PROGRAM} imports ${file}, which is not one of the system DLLs")
  endif()
  message(STATUS "${import}")
endforeach()
