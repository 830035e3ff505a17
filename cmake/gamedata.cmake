# The game data file, built from the readable content under a folder by the
# content tool (a target's name or a program's path).
#
# The content is written when a source or the tool is newer than the file,
# and also whenever the file lacks it, whatever the file's time: a file that
# was emptied, damaged or keyed otherwise after its last build is mended by
# the next build of the target, which asks the tool to look at it each time.
function(bm_game_data target)
  cmake_parse_arguments(arg "ALL" "TOOL;CONTENT;OUT" "" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${arg_CONTENT}/*.txt)
  add_custom_command(
    OUTPUT ${arg_OUT}
    COMMAND ${arg_TOOL} --content ${arg_CONTENT} --out ${arg_OUT}
    DEPENDS ${arg_TOOL} ${sources}
    COMMENT "Building the game data file ${arg_OUT}"
    VERBATIM)
  set(all)
  if(arg_ALL)
    set(all ALL)
  endif()
  add_custom_target(${target} ${all}
    COMMAND ${arg_TOOL} --content ${arg_CONTENT} --out ${arg_OUT} --when-lacking
    DEPENDS ${arg_OUT}
    VERBATIM)
endfunction()
