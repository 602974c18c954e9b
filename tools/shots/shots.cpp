// Renders chosen frames of each scene on the headless backend into PNG files:
//   shots <output folder> [profiles file to use as Data/Profiles.cfg]
// Without a profiles file, slots 1 and 3 hold sample names. Each picture is the frame as it
// would be shown: taken when the next frame is presented.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "assets/fonts.h"
#include "assets/sprite_catalogue.h"
#include "platform/headless/headless.h"
#include "platform/input.h"
#include "platform/sound.h"
#include "platform/sprites.h"
#include "profiles/profile_store.h"
#include "scenes/captions.h"
#include "scenes/layout.h"
#include "scenes/name_entry.h"
#include "shell/main_loop.h"
#include "shell/screen.h"
#include "shell/settings.h"
#include "shell/startup.h"

namespace {

struct ShotTaken {};

struct Shot {
  const char* file;
  int32_t scene;
  int frame;            // the picture of this frame is written
  const char* script;   // input before it
  int letters = 0;      // letters already in the name buffer (name entry)
};

const Shot kShots[] = {
    {"intro-emblem.png", Intro, 200, ""},
    {"intro-title.png", Intro, 600, ""},
    {"menu.png", SlotMenu, 90, "frame 1 move 160 160\n"},
    {"name-entry.png", NameEntry, 90, "frame 1 move 612 262\n", 6},
    {"start-confirm.png", StartConfirm, 90, "frame 1 move 170 305\n"},
};

bool Render(const Shot& shot, const std::filesystem::path& out) {
  headless::Reset();
  ResetMainLoop();
  RunGameStartup();
  LoadSlotNames();
  SceneState = shot.scene;
  if (shot.scene == StartConfirm) currentSlotLabel = Captions.slotLabel1;
  const int32_t letters[] = {48 + 4 * 11, 152 + 4 * 20, 152 + 4 * 12, 152 + 4 * 14,
                             152 + 4 * 17, 152 + 4 * 0};  // "Lumora"
  NameBuffer.letterCount = shot.letters;
  for (int i = 0; i < shot.letters; ++i) NameBuffer.letterQuad[static_cast<size_t>(i)] = letters[i];
  headless::LoadScript(shot.script);
  const std::string path = (out / shot.file).string();
  bool saved = false;
  headless::SetFrameHook([&](int frame) {
    if (frame == shot.frame + 1) {
      saved = headless::SaveFramePng(path);
      throw ShotTaken{};
    }
  });
  try {
    RunMainLoop();
  } catch (const ShotTaken&) {
  } catch (const headless::ProgramEnded&) {
  }
  std::cout << (saved ? "wrote " : "FAILED ") << path << "\n";
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: shots <output folder> [profiles file]\n";
    return 2;
  }
  std::filesystem::path out = std::filesystem::absolute(argv[1]);
  std::filesystem::create_directories(out);
  // Run inside a scratch working directory so that no real profiles are touched.
  std::string pattern = (std::filesystem::temp_directory_path() / "lumora-shots-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::cerr << "shots: cannot make a scratch folder\n";
    return 1;
  }
  const std::filesystem::path work = pattern;
  std::filesystem::create_directories(work / "Data");
  const std::filesystem::path profiles = work / "Data" / "Profiles.cfg";
  if (argc >= 3) {
    std::filesystem::copy_file(argv[2], profiles);
  } else {
    std::ofstream(profiles, std::ios::binary)
        << "\xEF\xBB\xBF\r\n[Spiel 1]\r\nProfileName = Anna\r\n[Spiel 3]\r\nProfileName = Veydrin\r\n";
  }
  std::filesystem::current_path(work);

  bool ok = true;
  for (const auto& shot : kShots) ok = Render(shot, out) && ok;
  std::filesystem::current_path(out);
  std::filesystem::remove_all(work);
  return ok ? 0 : 1;
}
