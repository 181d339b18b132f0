# cmake -DSOURCE_DIR= -P include_form.cmake: the layer check of the whole house, over every file.
# Every quoted include under src/ is "room/file.h" for a room of the table below, no room holds a
# subfolder (so the compiler's first look, in the including file's own folder, never finds
# another room), and every include follows an arrow of the table. main.cpp, which wires the
# platform into the program, may include any room.

cmake_minimum_required(VERSION 3.25)

# room        the rooms its files may include (its own first)
set(arrows_trap       trap)
set(arrows_console    console trap)
set(arrows_directory  directory trap)
set(arrows_operations operations directory console trap)
set(arrows_shell      shell operations directory console trap)
set(arrows_posix      posix directory console trap)
set(arrows_terminal   terminal posix console trap)
set(arrows_printing   printing posix console trap)
set(rooms trap console directory operations shell posix terminal printing)

file(GLOB entries LIST_DIRECTORIES true "${SOURCE_DIR}/src/*")
foreach(entry IN LISTS entries)
  get_filename_component(name "${entry}" NAME)
  if(IS_DIRECTORY "${entry}")
    if(NOT name IN_LIST rooms)
      string(APPEND faults "src/${name} is not a room of the layer table\n")
    endif()
    file(GLOB inner LIST_DIRECTORIES true "${entry}/*")
    foreach(item IN LISTS inner)
      if(IS_DIRECTORY "${item}")
        string(APPEND faults "src/${name} has a subfolder: ${item}\n")
      endif()
    endforeach()
  endif()
endforeach()
list(JOIN rooms "|" room_pattern)

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/src/*.h" "${SOURCE_DIR}/src/*.cpp")
foreach(source IN LISTS sources)
  if(source MATCHES "^src/([^/]+)/")
    set(allowed ${arrows_${CMAKE_MATCH_1}})
  else()
    set(allowed ${rooms})
  endif()
  file(STRINGS "${SOURCE_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" named "${line}")
    if(NOT named MATCHES "^(${room_pattern})/[A-Za-z0-9_]+\\.h$")
      string(APPEND faults "${source}: #include \"${named}\" does not name a room\n")
    elseif(NOT CMAKE_MATCH_1 IN_LIST allowed)
      string(APPEND faults "${source}: #include \"${named}\" goes against the arrows: "
                           "this room may include ${allowed}\n")
    endif()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "the layer check failed:\n${faults}")
endif()
message(STATUS "${CMAKE_CURRENT_LIST_FILE}: every include of src/ follows the arrows")
