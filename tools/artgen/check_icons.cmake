# Runs artgen --icons into a scratch folder and fails unless every icon equals, byte for byte,
# the committed one in packaging/icons/. Run as: cmake -DARTGEN=... -DEXPECTED=... -DSCRATCH=... -P
file(REMOVE_RECURSE ${SCRATCH})
execute_process(COMMAND ${ARTGEN} --icons ${SCRATCH} RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "artgen --icons failed: ${status}")
endif()
file(GLOB expected RELATIVE ${EXPECTED} ${EXPECTED}/*.png)
file(GLOB written RELATIVE ${SCRATCH} ${SCRATCH}/*.png)
if(NOT expected STREQUAL written)
  message(FATAL_ERROR "artgen wrote the icons '${written}', packaging/icons/ holds '${expected}'")
endif()
foreach(name ${expected})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SCRATCH}/${name} ${EXPECTED}/${name}
                  RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "icon ${name} differs from packaging/icons/${name}: "
                        "run build/tools/artgen/artgen --icons packaging/icons and commit")
  endif()
endforeach()
file(REMOVE_RECURSE ${SCRATCH})
message(STATUS "${expected}: equal to packaging/icons/")
