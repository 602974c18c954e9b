/*
 * Returns the checkout and build folder paths that the build defines as string macros.
 */
#include "tests/support/test_paths.h"

namespace testpaths {

const std::string& SourceDir() {
  static const std::string dir = LUMORA_SOURCE_DIR;
  return dir;
}

const std::string& BinaryDir() {
  static const std::string dir = LUMORA_BINARY_DIR;
  return dir;
}

}  // namespace testpaths
