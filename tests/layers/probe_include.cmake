# Builds one probe of the layer check and tells whether it came out as expected:
#   cmake -DBUILD_DIR= -DTARGET= -DHEADER= -DSOURCE_DIR= -DEXPECT=allowed|forbidden -P probe_include.cmake
# A forbidden include passes only when the build fails because HEADER itself cannot be found.
if(NOT EXISTS "${SOURCE_DIR}/src/${HEADER}")
  message(FATAL_ERROR "src/${HEADER} does not exist, so this case proves nothing: name a header "
                      "that the layer exists to hide")
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BUILD_DIR}" --target "${TARGET}"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)

string(REGEX REPLACE "([][.+*?^$()|\\])" "\\\\\\1" header_pattern "${HEADER}")
# The compilers' words for it: "x.h: No such file or directory", "'x.h' file not found".
set(missing "${header_pattern}(: No such file or directory|' file not found)")

if(EXPECT STREQUAL "allowed")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${HEADER} should be reachable here, but the probe did not build:\n${output}")
  endif()
elseif(EXPECT STREQUAL "forbidden")
  if(status EQUAL 0)
    message(FATAL_ERROR "${HEADER} should be out of reach here, but the probe built")
  endif()
  if(NOT output MATCHES "${missing}")
    message(FATAL_ERROR "the probe failed, but not for want of ${HEADER}:\n${output}")
  endif()
else()
  message(FATAL_ERROR "EXPECT is allowed or forbidden, not '${EXPECT}'")
endif()
message(STATUS "${HEADER}: ${EXPECT}, as expected")
