// Every test program finds the build's model reader (zolt-reader in the build's bin folder),
// as the viewer does beside itself, unless the test names another in ZOLT_READER.

#include <cstdlib>

namespace {

const bool reader_named = [] {
  setenv("ZOLT_READER", ZOLT_BINARY_DIR "/bin/zolt-reader", 0);
  return true;
}();

}  // namespace
