// Where the tests find the sources (reference pictures, tracks) and where they may write
// (scratch folders, pictures of failed comparisons). Compiled once in test_paths.cpp, so that
// no other test file carries the checkout's path and compiled results serve any clone.
#pragma once

#include <string>

namespace testpaths {

// The checkout, without a trailing slash.
const std::string& SourceDir();
// The build folder, without a trailing slash.
const std::string& BinaryDir();

}  // namespace testpaths
