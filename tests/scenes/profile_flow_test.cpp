// A new profile from end to end through the main loop: an empty slot in the menu, the letters
// composed in the name entry, the save, and the name back in the menu and in the profiles file.
#include <gmock/gmock.h>

#include <array>
#include <string>
#include <vector>

#include "profiles/profile_store.h"
#include "scenes/name_entry.h"
#include "shell/startup.h"
#include "tests/support/file_bytes.h"
#include "tests/support/game_fixture.h"

namespace {

struct Spot {
  int x;
  int y;
};

// Pointer positions whose painted dot lies on one element only.
constexpr Spot kSlot1 = {110, 105};
constexpr Spot kSlot2 = {110, 155};
constexpr Spot kKeyA = {260, 200};
constexpr Spot kKeyB = {310, 200};
constexpr Spot kKeyC = {360, 200};
constexpr Spot kKeyD = {410, 200};
constexpr Spot kKeyQ = {410, 250};
constexpr Spot kKeySmallA = {260, 300};
constexpr Spot kEraseKey = {583, 400};
constexpr Spot kSaveKey = {743, 400};

// One click every four presentations: moved and pressed in presentation `at`, released in
// at + 2, seen as a click in frame at + 3; the next scene run starts in frame at + 4.
constexpr int kFramesPerClick = 4;
constexpr int kSeenAfter = 3;

std::string Line(int at, const std::string& event) {
  return "frame " + std::to_string(at) + " " + event + "\n";
}

std::string Clicks(const std::vector<Spot>& spots, int firstAt) {
  std::string script;
  int at = firstAt;
  for (const Spot& spot : spots) {
    script += Line(at, "moveto " + std::to_string(spot.x) + " " + std::to_string(spot.y)) +
              Line(at, "down") + Line(at + 2, "up");
    at += kFramesPerClick;
  }
  return script;
}

const std::string kBom = "\xEF\xBB\xBF\r\n";

using ProfileFlowTest = GameTest;

TEST_F(ProfileFlowTest, NewNamesAreSavedAndShownInTheMenu) {
  testfiles::ScratchFolder folder("lumora-profile-flow");
  headless::Reset();
  ResetMainLoop();
  RunGameStartup();
  SceneState = SlotMenu;  // the intro is not part of this path

  // Slot 2 (free), A, B, C, erase, D, save; back in the menu slot 1 (free), Q, a, save; then
  // Escape in the menu ends the program.
  const std::vector<Spot> first = {kSlot2, kKeyA, kKeyB, kKeyC, kEraseKey, kKeyD, kSaveKey};
  const std::vector<Spot> second = {kSlot1, kKeyQ, kKeySmallA, kSaveKey};
  const int firstSavedAt = static_cast<int>(first.size()) * kFramesPerClick;  // click seen
  const int secondStart = 1 + static_cast<int>(first.size()) * kFramesPerClick;
  const int escapeAt = secondStart + static_cast<int>(second.size()) * kFramesPerClick;
  headless::LoadScript(Clicks(first, 1) + Clicks(second, secondStart) +
                       Line(escapeAt, "esc-down") + Line(escapeAt + 2, "esc-up"));

  // The menu between the two names, two frames after the first save.
  std::array<std::u16string, 3> namesInMenu;
  std::string fileInMenu;
  int32_t stateInMenu = -1;
  headless::SetFrameHook([&](int n) {
    if (n != firstSavedAt + 2) return;
    namesInMenu = slotNames;
    fileInMenu = testfiles::ReadBytes("Data/Profiles.cfg");
    stateInMenu = SceneState;
  });

  EXPECT_EQ(RunUntilExit([] { RunMainLoop(); }), 0);
  EXPECT_EQ(headless::FrameCount(), escapeAt + kSeenAfter);

  const std::string slot2 = kBom + "[Spiel 2]\r\nProfileName = ABD\r\n";
  EXPECT_EQ(stateInMenu, SlotMenu);
  EXPECT_EQ(namesInMenu, (std::array<std::u16string, 3>{u"", u"ABD", u""}));
  EXPECT_EQ(fileInMenu, slot2);

  // The shorter second name holds none of the first name's letters.
  EXPECT_EQ(slotNames, (std::array<std::u16string, 3>{u"Qa", u"ABD", u""}));
  EXPECT_EQ(testfiles::ReadBytes("Data/Profiles.cfg"),
            slot2 + "[Spiel 1]\r\nProfileName = Qa\r\n");
}

}  // namespace
