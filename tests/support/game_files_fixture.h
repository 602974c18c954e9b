// The fixture of the file layer's tests on every system: a scratch working folder with an empty
// "Data" folder, no injected faults, and two records that are closed again after each test.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "platform/files.h"
#include "tests/support/file_bytes.h"
#include "tests/support/file_faults.h"

namespace testfiles {

class GameFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_.emplace("lumora-files");
    ClearFileFaults();
  }

  void TearDown() override {
    CloseGameFile(first_);
    CloseGameFile(second_);
    ClearFileFaults();
    scratch_.reset();
  }

  std::optional<ScratchFolder> scratch_;
  GameFile first_;
  GameFile second_;
};

}  // namespace testfiles
