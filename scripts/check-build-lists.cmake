# Checks the source lists of the tree under SOURCE_DIR, so a reader can trust the one they open:
#  - no folder's CMakeLists.txt finds its files by GLOB;
#  - a folder's list names only its own files, and every source file is named by its folder's list;
#  - a core folder adds to qvcore only; ui/ rooms, ui/ and app/ add to qvui only (any folder may
#    also make an executable of its own).
# Usage: cmake -DSOURCE_DIR=<src> -P check-build-lists.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT IS_DIRECTORY "${SOURCE_DIR}")
  message(FATAL_ERROR "SOURCE_DIR must name a folder")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
file(GLOB_RECURSE lists RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*/CMakeLists.txt")
set(faults "")

set(named "")
foreach(list_file IN LISTS lists)
  get_filename_component(dir "${list_file}" DIRECTORY)
  string(REPLACE "/" ";" parts "${dir}")
  list(GET parts 0 top)
  if(top STREQUAL "app" OR top STREQUAL "ui" OR dir MATCHES "/ui$")
    set(library qvui)
    set(other qvcore)
  else()
    set(library qvcore)
    set(other qvui)
  endif()

  # Only code counts: a comment may mention a file of another folder.
  file(STRINGS "${SOURCE_DIR}/${list_file}" lines)
  set(code "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "#.*$" "" line "${line}")
    string(APPEND code " ${line}")
  endforeach()

  if(code MATCHES "file[ \t]*\\([ \t]*GLOB")
    list(APPEND faults "${list_file}: finds its files by GLOB")
  endif()
  if(code MATCHES "target_sources[ \t]*\\([ \t]*${other}[ \t)]")
    list(APPEND faults "${list_file}: adds to ${other}, but this folder's files belong to ${library}")
  endif()

  string(REGEX MATCHALL "[^ \t()\"*]+\\.(cpp|h)" names "${code}")
  foreach(name IN LISTS names)
    if(name MATCHES "/")
      list(APPEND faults "${list_file}: names ${name} of another folder")
    else()
      list(APPEND named "${dir}/${name}")
    endif()
  endforeach()
endforeach()

foreach(source IN LISTS sources)
  if(NOT source IN_LIST named)
    list(APPEND faults "${source}: in no list of its folder")
  endif()
endforeach()

list(LENGTH lists checked)
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Source list faults:\n  ${text}")
endif()
message(STATUS "${checked} folders list their own files")
