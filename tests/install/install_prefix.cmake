# Installs the build into a fresh prefix and runs the installed programs: each must be in
# PREFIX/bin, and PREFIX/bin/tirax --version must print the version of the file VERSION.
#   cmake -DBUILD_DIR=... -DPREFIX=... -DVERSION=... -DMPI=ON|OFF -P install_prefix.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc}):\n${out}${err}")
endif()
set(programs tirax tirax-kernel)
if(MPI)
  list(APPEND programs tirax-mpi)
endif()
foreach(p ${programs})
  if(NOT EXISTS ${PREFIX}/bin/${p})
    message(FATAL_ERROR "${p} is not installed in ${PREFIX}/bin")
  endif()
endforeach()
execute_process(COMMAND ${PREFIX}/bin/tirax --version
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "TIRAX ${VERSION}\n")
  message(FATAL_ERROR "installed tirax --version: status ${rc}, output '${out}${err}', "
                      "expected 'TIRAX ${VERSION}'")
endif()
file(REMOVE_RECURSE ${PREFIX})
