# How the build holds the layers apart (README.md, "Layers as targets").
#
# Every #include is written from the source root ("platform/user/windows/state.h"), so the source
# root is on no target's include path but the tests', the benchmarks' and the tools'. Each other
# target gets an include tree of its own in the build folder, made of symbolic links: its own
# folders whole, and of each layer below it only the headers that layer exports. A header left
# out of a tree is "No such file" there, so a call against the direction of calls fails to build.

set(TARVEL_INCLUDE_TREES ${CMAKE_BINARY_DIR}/include CACHE INTERNAL "Where the include trees are made")

# tarvel_include_tree(TARGET [INTERFACE] FOLDERS folder... HEADERS header...): the include tree
# of TARGET, with FOLDERS and HEADERS given from the source root.
function(tarvel_include_tree target)
  cmake_parse_arguments(PARSE_ARGV 1 tree "INTERFACE" "" "FOLDERS;HEADERS")
  set(root ${TARVEL_INCLUDE_TREES}/${target})
  file(REMOVE_RECURSE ${root})  # removes the links, never what they point to
  set(links ${tree_FOLDERS})
  foreach(header ${tree_HEADERS})
    # A header inside one of the target's own folders is there already; a link made through
    # the folder's link would land in the sources.
    set(inside_folder FALSE)
    foreach(folder ${tree_FOLDERS})
      string(FIND "${header}" "${folder}/" at)
      if(at EQUAL 0)
        set(inside_folder TRUE)
      endif()
    endforeach()
    if(NOT inside_folder)
      list(APPEND links ${header})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES links)
  foreach(path ${links})
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${path})
      message(FATAL_ERROR "Include tree of ${target}: ${path} does not exist")
    endif()
    get_filename_component(parent ${root}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(REAL_PATH ${parent} real_parent)
    string(FIND "${real_parent}/" "${root}/" at)
    if(NOT at EQUAL 0)
      message(FATAL_ERROR "Include tree of ${target}: ${path} would be linked outside the tree")
    endif()
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${path} ${root}/${path} SYMBOLIC)
  endforeach()
  if(tree_INTERFACE)
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PRIVATE ${root})
  endif()
endfunction()

# The exported headers of LAYERS and of every layer below them, into OUT.
function(tarvel_layer_headers out)
  set(headers)
  foreach(layer ${ARGN})
    get_property(below GLOBAL PROPERTY TARVEL_LAYER_${layer}_BELOW)
    foreach(each ${layer} ${below})
      get_property(exports GLOBAL PROPERTY TARVEL_LAYER_${each}_EXPORTS)
      list(APPEND headers ${exports})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES headers)
  set(${out} ${headers} PARENT_SCOPE)
endfunction()

# tarvel_layer(NAME FOLDER [USES lower...] [EXPORTS header...] [EXCLUDE regex...]): the library
# platform_NAME from the sources under platform/FOLDER (sub-folders too, less EXCLUDE), linked to
# the layers it calls. Its include tree: its folder, and the exported headers of the layers of
# USES and of all below them. EXPORTS (from FOLDER) are what the layers above may include.
function(tarvel_layer name folder)
  cmake_parse_arguments(PARSE_ARGV 2 layer "" "" "USES;EXPORTS;EXCLUDE")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  foreach(regex ${layer_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "${regex}")
  endforeach()
  add_library(platform_${name} STATIC ${sources})
  target_link_libraries(platform_${name} PUBLIC win16)
  foreach(lower ${layer_USES})
    target_link_libraries(platform_${name} PUBLIC platform_${lower})
  endforeach()

  set(below ${layer_USES})
  foreach(lower ${layer_USES})
    get_property(lower_below GLOBAL PROPERTY TARVEL_LAYER_${lower}_BELOW)
    list(APPEND below ${lower_below})
  endforeach()
  list(REMOVE_DUPLICATES below)
  set(exports)
  foreach(header ${layer_EXPORTS})
    list(APPEND exports platform/${folder}/${header})
  endforeach()
  set_property(GLOBAL PROPERTY TARVEL_LAYER_${name}_BELOW ${below})
  set_property(GLOBAL PROPERTY TARVEL_LAYER_${name}_EXPORTS ${exports})

  tarvel_layer_headers(visible ${layer_USES})
  tarvel_include_tree(platform_${name} FOLDERS platform/${folder} HEADERS ${visible})

  # An exported header may include only what the layers above see too: the layer's other exports,
  # the headers of the layers below and the public face.
  foreach(header ${exports})
    file(STRINGS ${PROJECT_SOURCE_DIR}/${header} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"platform/")
    foreach(line ${lines})
      string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" included "${line}")
      if(NOT included IN_LIST exports AND NOT included IN_LIST visible
         AND NOT included MATCHES "^platform/win16(\\.h|/)")
        message(FATAL_ERROR "${header}, which ${name} exports, includes ${included}, which the layers "
          "above cannot see: export it too (platform/CMakeLists.txt) or include it in a source only")
      endif()
    endforeach()
  endforeach()
endfunction()
