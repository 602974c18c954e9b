// Font lookup through fontconfig: the installed file that fontconfig's rules pick.
#include <fontconfig/fontconfig.h>

#include "platform/core/font_lookup.h"

namespace core {

namespace {

// Loaded by the first lookup and kept for later ones; a failed load leaves it null, so the next
// lookup tries again.
FcConfig* fontconfig = nullptr;

FcConfig* Fontconfig() {
  if (fontconfig == nullptr) fontconfig = FcInitLoadConfigAndFonts();
  return fontconfig;
}

// The pattern owns the string it yields, so the copy returned here is what outlives
// FcPatternDestroy; a missing property gives an empty string.
std::string PatternString(FcPattern* pattern, const char* object) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || value == nullptr) return {};
  return reinterpret_cast<const char*>(value);
}

}  // namespace

bool LookUpFont(const std::string& family, int pixelSize, bool bold, FontChoice& out) {
  FcConfig* config = Fontconfig();
  if (config == nullptr) return false;
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return false;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  FcPatternAddDouble(pattern, FC_PIXEL_SIZE, pixelSize);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // The configuration's rules and then the defaults must complete the request before FcFontMatch
  // compares it with installed fonts.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcPatternDestroy(pattern);
  if (match == nullptr) return false;

  out = FontChoice{};
  out.family = PatternString(match, FC_FAMILY);
  out.source = PatternString(match, FC_FILE);
  FcPatternGetInteger(match, FC_INDEX, 0, &out.index);
  // A match that states no weight counts as regular, so a bold request emboldens it.
  int weight = FC_WEIGHT_REGULAR;
  FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
  FcBool embolden = FcFalse;
  FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden);
  FcPatternDestroy(match);

  // A family without a bold face is emboldened, as fontconfig's own rules would ask.
  out.embolden = bold && (embolden == FcTrue || weight < FC_WEIGHT_DEMIBOLD);
  // For a bold request, a medium match (100, below demibold's 180) gives boldFace false and
  // embolden true.
  out.boldFace = weight >= FC_WEIGHT_DEMIBOLD;
  return !out.source.empty();
}

// Clearing the pointer makes a repeated call harmless and lets the next lookup reload.
void ReleaseFontLookup() {
  if (fontconfig != nullptr) FcConfigDestroy(fontconfig);
  fontconfig = nullptr;
}

}  // namespace core
