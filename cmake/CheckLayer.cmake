# cmake -DDIR=<folder> -DSTAMP=<file> -P CheckLayer.cmake
# The model sits below the acquisition link and the windowing toolkit: no file of DIR may
# include a header of link/ or of Qt. Fails with the offending lines; writes STAMP when clean.
file(GLOB_RECURSE sources "${DIR}/*.h" "${DIR}/*.cpp")
set(offences "")
foreach(source ${sources})
  file(STRINGS "${source}" lines
       REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](link/|Qt[A-Za-z]*/|Q[A-Z][A-Za-z]*>)")
  foreach(line ${lines})
    string(APPEND offences "\n  ${source}: ${line}")
  endforeach()
endforeach()
if(offences)
  message(FATAL_ERROR "${DIR} must include neither link/ nor Qt:${offences}")
endif()
file(TOUCH "${STAMP}")
