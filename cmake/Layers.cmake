# Layers that the build enforces. Every layer is a library that links only the layers below it,
# and it offers its headers from a folder of its own in the build tree (symbolic links to the
# sources, under the paths they are included by). A source therefore finds the headers of its own
# layer and of the layers it links, and no others: an include that goes the wrong way does not
# compile. No target puts the source root on its include path, except the programs on top
# (ddhost, ddsim, the tests), which include their own folders by path.

# qbx_layer_headers(TARGET <PUBLIC|INTERFACE> ROOT <folder the include paths start from> HEADERS <file>...)
function(qbx_layer_headers target scope)
  cmake_parse_arguments(PARSE_ARGV 2 ARG "" "ROOT" "HEADERS")
  set(folder ${CMAKE_BINARY_DIR}/layers/${target})
  file(REMOVE_RECURSE ${folder})  # a header that moved to another layer leaves no link behind
  foreach(header IN LISTS ARG_HEADERS)
    file(RELATIVE_PATH path ${ARG_ROOT} ${header})
    get_filename_component(parent ${folder}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${header} ${folder}/${path} SYMBOLIC)
  endforeach()
  # The build tree's folder only: an installed layer's headers are under include/qbx (cmake/Install.cmake).
  target_include_directories(${target} ${scope} $<BUILD_INTERFACE:${folder}>)
endfunction()

# qbx_component_layer(TARGET <STATIC|OBJECT> FOLDER <folder> LINKS <layers below>...): one folder of
# the component, its headers included as "folder/Name.h". The component's library exports its entry
# points only, so every layer is built with hidden symbols.
function(qbx_component_layer target type)
  cmake_parse_arguments(PARSE_ARGV 2 ARG "" "FOLDER" "LINKS")
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${ARG_FOLDER}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${ARG_FOLDER}/*.h)
  add_library(${target} ${type} ${sources})
  qbx_layer_headers(${target} PUBLIC ROOT ${CMAKE_SOURCE_DIR} HEADERS ${headers})
  target_link_libraries(${target} PUBLIC ${ARG_LINKS})
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()
