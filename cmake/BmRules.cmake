# The split of every folder into its rules (QtCore only) and its windows, and
# the build's proofs of it.
#
# A rules library is proved three ways:
#   by header   the headers in cmake/qtcore-only come first on its include
#               path, so a widget or GUI header in it fails to compile;
#   by symbol   a tiny program, <library>_alone, links every object of the
#               library with the libraries it declares and nothing else, so a
#               rule that calls into a window fails to link;
#   by its libraries
#               the libraries it declares, followed to the end, name no
#               toolkit GUI library, or the configuration stops.
# The programs are built with everything else (build.sh, CI), under
# build/links-alone/.

set(BM_RULES_DIR ${CMAKE_CURRENT_LIST_DIR})

# Marks `lib` as a rules library and adds its proofs.
function(bm_rules_library lib)
  target_include_directories(${lib} BEFORE PRIVATE ${BM_RULES_DIR}/qtcore-only)
  add_executable(${lib}_alone ${BM_RULES_DIR}/links_alone.cpp)
  target_link_libraries(${lib}_alone PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
  set_target_properties(${lib}_alone PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/links-alone)
  set_property(GLOBAL APPEND PROPERTY BM_RULES_LIBRARIES ${lib})
endfunction()

# The libraries `target` links, followed to the end (generator expressions
# that only restrict how a library is linked are looked through).
function(bm_linked_closure target out)
  set(seen "")
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo t)
    if(NOT TARGET ${t} OR t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(libs ${t} INTERFACE_LINK_LIBRARIES)
    if(libs)
      foreach(l IN LISTS libs)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" l "${l}")
        list(APPEND todo ${l})
      endforeach()
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Run once every folder is added: no rules library reaches a GUI library.
function(bm_check_rules_libraries)
  get_property(rules GLOBAL PROPERTY BM_RULES_LIBRARIES)
  foreach(lib IN LISTS rules)
    bm_linked_closure(${lib} closure)
    foreach(gui Qt6::Widgets Qt6::Gui Qt6::Test)
      if(gui IN_LIST closure)
        message(FATAL_ERROR "${lib} holds rules, which link QtCore only, but it reaches ${gui}: "
                            "move the window code into a view of its folder (see its CMakeLists.txt).")
      endif()
    endforeach()
  endforeach()
endfunction()

# A folder's rules and its windows in two libraries. The rules, bm_<name>_core,
# are every source of the folder but its views and link QtCore (and what CORE
# names) only; they are a rules library (above). The views, bm_<name>, are
# the window files, frm*.cpp / frm*.h and the files VIEWS names, and link the
# rules and what VIEW names. Files that OTHER names belong to a library of
# their own. A new source file joins the rules unless it is named frm* or
# added to VIEWS.
function(bm_rules_and_views name)
  cmake_parse_arguments(arg "" "" "VIEWS;OTHER;CORE;VIEW" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB all CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  file(GLOB views CONFIGURE_DEPENDS ${dir}/frm*.cpp ${dir}/frm*.h)
  foreach(v IN LISTS arg_VIEWS)
    list(APPEND views ${dir}/${v})
  endforeach()
  set(rules ${all})
  list(REMOVE_ITEM rules ${views})
  foreach(o IN LISTS arg_OTHER)
    list(REMOVE_ITEM rules ${dir}/${o})
  endforeach()
  add_library(bm_${name}_core STATIC ${rules})
  target_include_directories(bm_${name}_core PUBLIC ${dir}/..)
  target_link_libraries(bm_${name}_core PUBLIC ${arg_CORE})
  bm_rules_library(bm_${name}_core)
  add_library(bm_${name} STATIC ${views})
  target_link_libraries(bm_${name} PUBLIC bm_${name}_core ${arg_VIEW} Qt6::Widgets)
endfunction()
