# The configuration dialog (library trivolux_config) and the resources it shows: the
# dialogs, strings, warranty text and the icon, which is drawn from SaverIcon.mvg by
# ImageMagick (installed by cmake/setup.sh) at build time.
find_program(TRIVOLUX_CONVERT convert REQUIRED)

set(TRIVOLUX_SAVER_ICON ${CMAKE_CURRENT_BINARY_DIR}/SaverIcon.ico CACHE INTERNAL "")
add_custom_command(OUTPUT ${TRIVOLUX_SAVER_ICON}
  COMMAND ${TRIVOLUX_CONVERT} -background none mvg:${CMAKE_CURRENT_LIST_DIR}/SaverIcon.mvg
          -define icon:auto-resize=48,32,16 ${TRIVOLUX_SAVER_ICON}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/SaverIcon.mvg
  VERBATIM)
add_custom_target(trivolux_saver_icon DEPENDS ${TRIVOLUX_SAVER_ICON})

# windres reports no included files, so the script's object names them itself.
set(TRIVOLUX_DIALOG_RESOURCE_INPUTS
  ${CMAKE_CURRENT_LIST_DIR}/Dialogs.rc
  ${CMAKE_CURRENT_LIST_DIR}/ResourceIds.h
  ${CMAKE_CURRENT_LIST_DIR}/LinkSettings.h
  ${TRIVOLUX_SAVER_ICON}
  ${TRIVOLUX_VERSION_HEADER}
  CACHE INTERNAL "")

add_library(trivolux_config STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ConfigDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CreditText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WebLink.cpp
)
target_include_directories(trivolux_config PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(trivolux_config PUBLIC trivolux_music trivolux_package advapi32 gdi32 shell32 user32)

# trivolux_use_dialog_resources(TARGET RC_FILE): RC_FILE, a resource script of TARGET that
# includes shell/Dialogs.rc, finds the generated icon and version header and is compiled
# again whenever one of the inputs of Dialogs.rc changes.
function(trivolux_use_dialog_resources target rc_file)
  get_filename_component(icon_folder ${TRIVOLUX_SAVER_ICON} DIRECTORY)
  target_include_directories(${target} PRIVATE ${icon_folder} ${TRIVOLUX_GENERATED_DIR})
  set_property(SOURCE ${rc_file} APPEND PROPERTY OBJECT_DEPENDS ${TRIVOLUX_DIALOG_RESOURCE_INPUTS})
  add_dependencies(${target} trivolux_saver_icon)
endfunction()
