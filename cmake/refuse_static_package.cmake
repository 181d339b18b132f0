# Read by cpack as it starts on the package of a build whose program has the C++ runtime linked
# in: a distribution's package takes the system's runtime, with its security fixes.
message(FATAL_ERROR "this build links the C++ runtime into the program (KORVENT_STATIC_RUNTIME=ON); "
                    "the package is made from a build without it: make package")
