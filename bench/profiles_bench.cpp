// Cost of the profile store on a typical preferences file and on large files with many
// groups: loading the slot names, saving one name, and parsing alone, against the file size.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/headless/headless.h"
#include "profiles/preferences_file.h"
#include "profiles/profile_store.h"
#include "scenes/captions.h"
#include "shell/settings.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kProfilesPath = "Data/Profiles.cfg";

// The file the game writes after three saves.
const std::string kTypicalFile =
    "\xEF\xBB\xBF\r\n[Spiel 2]\r\nProfileName = Anna\r\n[Spiel 1]\r\nProfileName = Bert\r\n"
    "[Spiel 3]\r\nProfileName = Cleo\r\n";

// About `bytes` bytes of other groups, each with a comment and three keys, followed by the
// three slot groups, so that every lookup walks the whole list.
std::string ManyGroups(size_t bytes) {
  std::string text = "\xEF\xBB\xBF\r\n";
  for (size_t group = 0; text.size() < bytes; ++group) {
    const std::string n = std::to_string(group);
    text += "[Gruppe " + n + "]\r\n; Eintrag " + n + "\r\nName = Spieler " + n +
            "\r\nPunkte = " + std::to_string(group * 37 % 1000) + "\r\nStufe = 3\r\n";
  }
  return text + kTypicalFile.substr(5);
}

void WriteFile(const std::string& bytes) {
  std::ofstream out(kProfilesPath, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs in a fresh folder of the system's temporary space (a real disk, so saves pay for
// their flushes) with the German captions.
class Folder {
 public:
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "lumora-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
    previous_ = fs::current_path();
    fs::current_path(path_);
    fs::create_directory("Data");
    headless::Reset();
    InitSettings();
    InitCaptions();
  }
  ~Folder() {
    fs::current_path(previous_);
    fs::remove_all(path_);
  }

 private:
  fs::path path_;
  fs::path previous_;
};

std::string FileOfSize(int64_t bytes) {
  return bytes == 0 ? kTypicalFile : ManyGroups(static_cast<size_t>(bytes));
}

void Report(benchmark::State& state, size_t fileSize) {
  state.SetComplexityN(static_cast<int64_t>(fileSize));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(fileSize));
  state.counters["file_bytes"] = static_cast<double>(fileSize);
}

// Argument: approximate file size in bytes; 0 is the typical three-slot file.
void BM_LoadSlotNames(benchmark::State& state) {
  Folder folder;
  const std::string file = FileOfSize(state.range(0));
  WriteFile(file);
  for (auto _ : state) {
    LoadSlotNames();
    benchmark::DoNotOptimize(slotNames);
  }
  if (slotNames[2] != u"Cleo") state.SkipWithError("slot 3 not read");
  Report(state, file.size());
}

void BM_SaveProfileName(benchmark::State& state) {
  Folder folder;
  const std::string file = FileOfSize(state.range(0));
  WriteFile(file);
  for (auto _ : state) SaveProfileName(u"Spiel 2", u"Dora");
  LoadSlotNames();
  if (slotNames[1] != u"Dora") state.SkipWithError("name not saved");
  Report(state, file.size());
}

// What the main loop and the name entry do around one save.
void BM_LoadSaveLoad(benchmark::State& state) {
  Folder folder;
  const std::string file = FileOfSize(state.range(0));
  WriteFile(file);
  for (auto _ : state) {
    LoadSlotNames();
    SaveProfileName(u"Spiel 2", u"Dora");
    LoadSlotNames();
  }
  Report(state, file.size());
}

// The in-memory part alone: parse and format, no file system.
void BM_ParseAndFormat(benchmark::State& state) {
  const std::string file = FileOfSize(state.range(0));
  for (auto _ : state) {
    auto entries = ParsePreferences(file);
    benchmark::DoNotOptimize(FormatPreferences(entries));
  }
  Report(state, file.size());
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(0);
  for (int64_t kb : {16, 128, 1024, 2048, 4096, 10240}) b->Arg(kb * 1024);
  b->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oN);
}

BENCHMARK(BM_LoadSlotNames)->Apply(Sizes);
BENCHMARK(BM_SaveProfileName)->Apply(Sizes);
BENCHMARK(BM_LoadSaveLoad)->Apply(Sizes);
BENCHMARK(BM_ParseAndFormat)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
