# Writes the authoring kit anew into KIT_DIR from KIT_LIST (one SOURCE=FOLDER a line, the
# folder inside the kit), so that no file of an earlier kit stays, and zips it into
# KIT_ZIP, its files at the top of the zip. The zip is written beside its final name
# first: a build that stops half-way leaves no half-written zip under that name.
file(STRINGS ${KIT_LIST} entries)
file(REMOVE_RECURSE ${KIT_DIR})
foreach(entry IN LISTS entries)
  string(FIND "${entry}" "=" split REVERSE)
  string(SUBSTRING "${entry}" 0 ${split} source)
  math(EXPR after "${split} + 1")
  string(SUBSTRING "${entry}" ${after} -1 folder)
  file(COPY ${source} DESTINATION ${KIT_DIR}/${folder})
endforeach()

file(GLOB_RECURSE files RELATIVE ${KIT_DIR} ${KIT_DIR}/*)
list(SORT files)
set(partial ${KIT_ZIP}.partial)
file(REMOVE ${partial})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${partial} --format=zip -- ${files}
  WORKING_DIRECTORY ${KIT_DIR} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "could not zip the authoring kit into ${partial}")
endif()
file(RENAME ${partial} ${KIT_ZIP})
