# Run at every build (cmake -P): the include roots keep the layers for every include written from
# src/, but a quoted include that climbs out of its folder ("../") would reach past them.
file(GLOB_RECURSE sources ${SOURCE_ROOT}/*.cpp ${SOURCE_ROOT}/*.hpp)
set(found "")
foreach(source IN LISTS sources)
  file(STRINGS ${source} climbing REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\./")
  if(climbing)
    string(APPEND found "\n  ${source}: ${climbing}")
  endif()
endforeach()
if(found)
  message(FATAL_ERROR "Includes that climb out of their folder, past the layer order:${found}")
endif()
