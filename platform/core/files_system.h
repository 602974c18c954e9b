// What each system's file layer (files_posix.cpp, files_windows.cpp) gives the shared part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace core {

// ReadWholeFile of exactly the path given, nowhere else.
ReadResult ReadWholeSystemFile(std::u16string_view path, std::vector<uint8_t>& out,
                               size_t maxBytes);

}  // namespace core
