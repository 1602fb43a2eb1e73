# What Windows reads from an installed program: its version resource (Explorer's
# Properties, "Apps & features", software inventories) and its manifest (the execution
# level, the supported Windows versions, DPI awareness). The version and the names come
# from the project's version and the TRIVOLUX_* names of the top-level CMakeLists.txt and
# from nowhere else: the version resources, the manifests and the configuration dialog's
# version label all take them from what is made here.

# The version's parts as numbers: "7.20" is 7 and 20, and a part written "05" is 5 (never an
# octal number in the resource scripts, nor a part with a leading zero in a manifest).
math(EXPR TRIVOLUX_VERSION_MAJOR "${PROJECT_VERSION_MAJOR}")
math(EXPR TRIVOLUX_VERSION_MINOR "${PROJECT_VERSION_MINOR}")

set(TRIVOLUX_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
set(TRIVOLUX_VERSION_HEADER ${TRIVOLUX_GENERATED_DIR}/TrivoluxVersion.h)
configure_file(${CMAKE_CURRENT_LIST_DIR}/TrivoluxVersion.h.in ${TRIVOLUX_VERSION_HEADER} @ONLY)
set(TRIVOLUX_PROGRAM_RC_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/ProgramResources.rc.in)
set(TRIVOLUX_PROGRAM_MANIFEST_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/Program.manifest.in)

# Draw at the screen's real pixels instead of being stretched on scaled displays.
set(TRIVOLUX_MANIFEST_DPI_SETTINGS [=[
  <application xmlns="urn:schemas-microsoft-com:asm.v3">
    <windowsSettings>
      <dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>
      <dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2, PerMonitor</dpiAwareness>
    </windowsSettings>
  </application>
]=])
# The common controls of version 6, which draw in the system's visual style.
set(TRIVOLUX_MANIFEST_COMMON_CONTROLS [=[
  <dependency>
    <dependentAssembly>
      <assemblyIdentity type="win32" name="Microsoft.Windows.Common-Controls" version="6.0.0.0"
                        processorArchitecture="amd64" publicKeyToken="6595b64144ccf1df" language="*"/>
    </dependentAssembly>
  </dependency>
]=])

# trivolux_program_resources(TARGET DESCRIPTION <text> EXECUTION_LEVEL <level>
#                            [DPI_AWARE] [COMMON_CONTROLS])
# Gives the program TARGET its version resource, with DESCRIPTION as the file description,
# and its manifest: the execution level asked of Windows (asInvoker, requireAdministrator),
# per-monitor DPI awareness with DPI_AWARE, the version 6 common controls with
# COMMON_CONTROLS. Call it after the target's SUFFIX is set: the original file name takes it.
function(trivolux_program_resources target)
  cmake_parse_arguments(ARG "DPI_AWARE;COMMON_CONTROLS" "DESCRIPTION;EXECUTION_LEVEL" "" ${ARGN})
  get_target_property(suffix ${target} SUFFIX)
  if(NOT suffix)
    set(suffix ${CMAKE_EXECUTABLE_SUFFIX})
  endif()
  set(PROGRAM_NAME ${target})
  set(PROGRAM_FILE_NAME ${target}${suffix})
  set(PROGRAM_DESCRIPTION ${ARG_DESCRIPTION})
  set(PROGRAM_EXECUTION_LEVEL ${ARG_EXECUTION_LEVEL})
  set(PROGRAM_DPI_SETTINGS "")
  if(ARG_DPI_AWARE)
    set(PROGRAM_DPI_SETTINGS ${TRIVOLUX_MANIFEST_DPI_SETTINGS})
  endif()
  set(PROGRAM_COMMON_CONTROLS "")
  if(ARG_COMMON_CONTROLS)
    set(PROGRAM_COMMON_CONTROLS ${TRIVOLUX_MANIFEST_COMMON_CONTROLS})
  endif()

  set(folder ${CMAKE_CURRENT_BINARY_DIR}/${target}.resources)
  set(PROGRAM_MANIFEST ${folder}/${target}.manifest)
  configure_file(${TRIVOLUX_PROGRAM_MANIFEST_TEMPLATE} ${PROGRAM_MANIFEST} @ONLY)
  configure_file(${TRIVOLUX_PROGRAM_RC_TEMPLATE} ${folder}/Program.rc @ONLY)
  target_sources(${target} PRIVATE ${folder}/Program.rc)
  # windres reports no included files, so the script's object names them itself.
  set_property(SOURCE ${folder}/Program.rc APPEND PROPERTY OBJECT_DEPENDS
    ${PROGRAM_MANIFEST} ${TRIVOLUX_VERSION_HEADER})
  target_include_directories(${target} PRIVATE ${TRIVOLUX_GENERATED_DIR})
endfunction()
