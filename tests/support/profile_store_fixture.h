// What the profile store's tests share on every system: the profiles file's path and header,
// the slot names as loaded, and a fixture with a fresh working folder holding an empty "Data"
// folder, the German captions, and all slots free.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "platform/headless/headless.h"
#include "profiles/preferences_file.h"
#include "profiles/profile_store.h"
#include "scenes/captions.h"
#include "shell/settings.h"
#include "tests/support/file_bytes.h"
#include "tests/support/file_faults.h"

namespace testprofiles {

namespace fs = std::filesystem;

inline constexpr const char* kProfilesPath = "Data/Profiles.cfg";
inline const std::string kHeader = "\xEF\xBB\xBF\r\n";
using Names = std::array<std::u16string, 3>;

inline Names LoadedNames() {
  LoadSlotNames();
  return slotNames;
}

// A fresh folder with an empty "Data" folder as the working directory, the German caption
// set, and all slots free.
class ProfileStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_.emplace("lumora-profiles");
    fs::permissions(scratch_->path(), fs::perms::all);  // reachable by the unprivileged child
    headless::Reset();
    InitSettings();
    InitCaptions();
    ClearFileFaults();
  }

  void TearDown() override {
    ClosePreferences();
    ClearFileFaults();
    scratch_.reset();
  }

  void UseLanguage(std::u16string language) {
    GameSettings.language = std::move(language);
    InitCaptions();
  }

  std::optional<testfiles::ScratchFolder> scratch_;
};

}  // namespace testprofiles
