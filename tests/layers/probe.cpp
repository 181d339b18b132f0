// Compiled as a layer's own sources are, once for each case of CMakeLists.txt, with the one
// include that case names. Never linked into anything.
#include KORVENT_PROBE_INCLUDE
