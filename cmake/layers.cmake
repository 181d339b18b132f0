# Each layer's library shows only its own headers. Its include root is a folder of the build tree
# that holds one link, <layer> -> src/<layer>, so "output/screen.h" is found by exactly the
# targets that link korvent_console (its own sources, the layers above it, the tests of it), and
# a wrong include between layers fails to compile. The layers below a layer are seen through its
# target_link_libraries, which are therefore the arrows of the house: a new arrow is a new entry
# there. A layer folder has no subfolders and every include names its layer ("layer/file.h"), so
# the compiler's first look, in the including file's own folder, never finds another layer.

# korvent_include_root(TARGET NAME FOLDER [PRIVATE]): FOLDER is seen by TARGET (and, unless
# PRIVATE, by what links it) as "NAME/...".
function(korvent_include_root target name folder)
  set(root ${PROJECT_BINARY_DIR}/headers/${name})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${folder} ${root}/${name} SYMBOLIC)
  if(ARGV3 STREQUAL "PRIVATE")
    target_include_directories(${target} PRIVATE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# korvent_layer(NAME): the layer src/NAME, built by src/NAME/CMakeLists.txt as korvent_NAME.
macro(korvent_layer name)
  add_subdirectory(src/${name})
  korvent_include_root(korvent_${name} ${name} ${PROJECT_SOURCE_DIR}/src/${name})
endmacro()
