# Every fuzz target (fuzz/Fuzz*.cpp) is also built with the normal compiler
# into replay_<target>, and a test replays its corpus, fuzz/corpus/<name>
# with <name> the target's name without "Fuzz" in lower case (FuzzNetFile:
# fuzz/corpus/netfile), so that a fixed finding stays fixed.
file(GLOB fuzz_targets CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/Fuzz*.cpp)
foreach(source ${fuzz_targets})
  get_filename_component(target ${source} NAME_WE)
  string(REGEX REPLACE "^Fuzz" "" corpus ${target})
  string(TOLOWER ${corpus} corpus)
  if(NOT IS_DIRECTORY ${CMAKE_SOURCE_DIR}/fuzz/corpus/${corpus})
    message(WARNING "${target} has no corpus fuzz/corpus/${corpus}: only the empty case is replayed")
  endif()
  add_executable(replay_${target} ${source} ${CMAKE_SOURCE_DIR}/fuzz/ReplayMain.cpp)
  target_include_directories(replay_${target} PRIVATE ${CMAKE_SOURCE_DIR}/fuzz)
  target_link_libraries(replay_${target} PRIVATE tirm_session tirm_pnml)
  add_test(NAME fuzz_replay_${corpus}
           COMMAND replay_${target} ${CMAKE_SOURCE_DIR}/fuzz/corpus/${corpus})
endforeach()
