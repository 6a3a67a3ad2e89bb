# Fails when an object file holds a fused multiply-add instruction. The arithmetic of the
# library is meant to round every product and every sum on its own (-ffp-contract=off); a
# compiler given -mfma or -march=native may still fuse some patterns (GCC 12 fuses the complex
# division), which changes the bits of the results. Run by ctest (test kernels_no_fma):
#   cmake -DOBJDUMP=objdump -DOBJECTS="a.o|b.o|..." [-DREQUIRED="name;..."] -P no_fma_check.cmake
string(REPLACE "|" ";" objects "${OBJECTS}")
# The objects compiled with -mavx2 (the only ones where the compiler may use 256-bit
# instructions) must be among those checked.
foreach(name ${REQUIRED})
  if(NOT OBJECTS MATCHES "${name}")
    message(FATAL_ERROR "object ${name} not among the checked objects")
  endif()
endforeach()
set(checked 0)
set(bad "")
foreach(obj ${objects})
  execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${obj}
                  OUTPUT_VARIABLE asm RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "objdump failed on ${obj}")
  endif()
  math(EXPR checked "${checked} + 1")
  string(REGEX MATCHALL "[ \t]v?f(n)?m(add|sub)[0-9a-z]*[ \t]" fused "${asm}")
  list(LENGTH fused nfused)
  if(nfused GREATER 0)
    list(GET fused 0 first)
    string(STRIP "${first}" first)
    list(APPEND bad "${obj}: ${nfused} fused instructions (${first} ...)")
  endif()
endforeach()
if(checked EQUAL 0)
  message(FATAL_ERROR "no object files to check")
endif()
if(bad)
  string(REPLACE ";" "\n" bad "${bad}")
  message(FATAL_ERROR "fused multiply-add instructions found:\n${bad}")
endif()
message(STATUS "${checked} object files, no fused multiply-add instructions")
