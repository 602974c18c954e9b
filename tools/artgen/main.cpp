// artgen: draws the 115 pictures of the sprite catalogue and writes them as PNG files.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "tools/artgen/glyphs.h"
#include "tools/artgen/pictures.h"

namespace {

constexpr const char* kDefaultTitleFont = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Bold.ttf";
constexpr const char* kTitleFontPattern = "Liberation Serif:bold";
constexpr const char* kDefaultKeyFont = "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf";
constexpr const char* kKeyFontPattern = "Liberation Sans:bold";

void Usage() {
  std::fprintf(stderr,
               "usage: artgen OUTPUT_DIR [--title-font FILE] [--key-font FILE]\n"
               "  writes the catalogue's PNG pictures into OUTPUT_DIR\n"
               "  (defaults: %s, %s)\n",
               kDefaultTitleFont, kDefaultKeyFont);
}

}  // namespace

int main(int argc, char** argv) {
  std::string outDir, titlePath = kDefaultTitleFont, keyPath = kDefaultKeyFont;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--title-font") == 0 && i + 1 < argc) {
      titlePath = argv[++i];
    } else if (std::strcmp(argv[i], "--key-font") == 0 && i + 1 < argc) {
      keyPath = argv[++i];
    } else if (argv[i][0] != '-' && outDir.empty()) {
      outDir = argv[i];
    } else {
      Usage();
      return 2;
    }
  }
  if (outDir.empty()) {
    Usage();
    return 2;
  }

  std::string titleFile = artgen::FindFontFile(titlePath, kTitleFontPattern);
  std::string keyFile = artgen::FindFontFile(keyPath, kKeyFontPattern);
  auto titleFont = artgen::Font::Open(titleFile);
  auto keyFont = artgen::Font::Open(keyFile);
  if (!titleFont || !keyFont) {
    std::fprintf(stderr, "artgen: cannot open the fonts '%s' and '%s'\n", titleFile.c_str(), keyFile.c_str());
    return 1;
  }

  std::error_code ec;
  std::filesystem::create_directories(outDir, ec);
  int written = 0;
  for (const artgen::Picture& p : artgen::MakeAllPictures(*titleFont, *keyFont)) {
    std::string path = (std::filesystem::path(outDir) / p.fileName).string();
    if (!artgen::WritePng(path, p.width, p.height, p.rgba)) {
      std::fprintf(stderr, "artgen: cannot write %s\n", path.c_str());
      return 1;
    }
    ++written;
  }
  std::printf("artgen: wrote %d pictures to %s\n", written, outDir.c_str());
  return 0;
}
