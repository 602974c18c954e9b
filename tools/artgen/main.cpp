// artgen: draws the 115 pictures of the sprite catalogue and the application icons and writes
// them as PNG files.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "tools/artgen/glyphs.h"
#include "tools/artgen/icons.h"
#include "tools/artgen/pictures.h"

namespace {

// Reads the whole command line before drawing anything, then writes the icons and after them the
// catalogue, each only if its folder was given. Icons need no fonts, so a run with just an icon
// folder ends before any font lookup. The exit status is 0 on success, 1 when a font or picture
// fails and 2 for wrong usage.
constexpr const char* kDefaultTitleFont = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Bold.ttf";
constexpr const char* kTitleFontPattern = "Liberation Serif:bold";
constexpr const char* kDefaultKeyFont = "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf";
constexpr const char* kKeyFontPattern = "Liberation Sans:bold";

void Usage() {
  std::fprintf(stderr,
               "usage: artgen [OUTPUT_DIR] [--icons ICON_DIR] [--title-font FILE] [--key-font FILE]\n"
               "  writes the catalogue's PNG pictures into OUTPUT_DIR\n"
               "  (fonts by default: %s, %s)\n"
               "  and the application icons, <size>.png, into ICON_DIR\n",
               kDefaultTitleFont, kDefaultKeyFont);
}

// Writes the pictures into the folder; false after printing why.
bool WriteAll(const std::string& dir, const std::vector<artgen::Picture>& pictures, const char* what) {
  std::error_code ec;
  // The error-code overload does not throw, and a folder that already exists is not an error.
  std::filesystem::create_directories(dir, ec);
  for (const artgen::Picture& p : pictures) {
    std::string path = (std::filesystem::path(dir) / p.fileName).string();
    if (!artgen::WritePng(path, p.width, p.height, p.rgba)) {
      std::fprintf(stderr, "artgen: cannot write %s\n", path.c_str());
      // Stops at the first failure; pictures written before it stay in the folder.
      return false;
    }
  }
  std::printf("artgen: wrote %zu %s to %s\n", pictures.size(), what, dir.c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string outDir, iconDir, titlePath = kDefaultTitleFont, keyPath = kDefaultKeyFont;
  for (int i = 1; i < argc; ++i) {
    // An option in last place has no value, so it fails this test and its siblings and ends in the
    // usage branch, as does a second output folder.
    if (std::strcmp(argv[i], "--title-font") == 0 && i + 1 < argc) {
      titlePath = argv[++i];
    } else if (std::strcmp(argv[i], "--key-font") == 0 && i + 1 < argc) {
      keyPath = argv[++i];
    } else if (std::strcmp(argv[i], "--icons") == 0 && i + 1 < argc) {
      iconDir = argv[++i];
    } else if (argv[i][0] != '-' && outDir.empty()) {
      outDir = argv[i];
    } else {
      Usage();
      return 2;
    }
  }
  if (outDir.empty() && iconDir.empty()) {
    Usage();
    return 2;
  }
  if (!iconDir.empty() && !WriteAll(iconDir, artgen::MakeIcons(), "icons")) return 1;
  if (outDir.empty()) return 0;

  // The pattern also backs up a path given by option: if that is not a regular file, fontconfig's
  // match is used instead.
  std::string titleFile = artgen::FindFontFile(titlePath, kTitleFontPattern);
  std::string keyFile = artgen::FindFontFile(keyPath, kKeyFontPattern);
  auto titleFont = artgen::Font::Open(titleFile);
  auto keyFont = artgen::Font::Open(keyFile);
  // Tested together after both attempts, so the message names both files even if just one failed;
  // an empty name means the lookup found nothing.
  if (!titleFont || !keyFont) {
    std::fprintf(stderr, "artgen: cannot open the fonts '%s' and '%s'\n", titleFile.c_str(), keyFile.c_str());
    return 1;
  }

  return WriteAll(outDir, artgen::MakeAllPictures(*titleFont, *keyFont), "pictures") ? 0 : 1;
}
