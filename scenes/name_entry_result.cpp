// The main loop's handling of name-entry results: letters, erase, save, back.
#include "profiles/profile_store.h"
#include "scenes/name_entry.h"
#include "shell/main_loop.h"

NameBufferRecord NameBuffer;

namespace {

constexpr int32_t kResultEscape = 0;
constexpr int32_t kResultBack = 1;
constexpr int32_t kResultFirstLetter = 2;
constexpr int32_t kResultLastLetter = 53;
constexpr int32_t kResultErase = 100;
constexpr int32_t kResultSave = 101;

constexpr int32_t kFirstUpperQuad = 48;   // A
constexpr int32_t kFirstLowerQuad = 152;  // a
constexpr int32_t kLettersPerCase = 26;

}  // namespace

std::u16string LetterChar(int32_t quadId) {
  for (int32_t k = 0; k < kLettersPerCase; ++k) {
    if (quadId == kFirstUpperQuad + 4 * k) return std::u16string(1, static_cast<char16_t>(u'A' + k));
    if (quadId == kFirstLowerQuad + 4 * k) return std::u16string(1, static_cast<char16_t>(u'a' + k));
  }
  return {};
}

std::u16string BuildProfileName() {
  std::u16string name;
  for (int32_t i = 0; i < NameBuffer.letterCount && i < kMaxNameLetters; ++i)
    name += LetterChar(NameBuffer.letterQuad[static_cast<size_t>(i)]);
  return name;
}

void HandleNameEntryResult(int32_t result) {
  if (result == kResultEscape || result == kResultBack) {
    SceneState = SlotMenu;
    NameBuffer.letterCount = 0;
  } else if (result >= kResultFirstLetter && result <= kResultLastLetter) {
    if (NameBuffer.letterCount < kMaxNameLetters) {
      NameBuffer.letterQuad[static_cast<size_t>(NameBuffer.letterCount)] =
          kFirstUpperQuad + 4 * (result - kResultFirstLetter);
      ++NameBuffer.letterCount;
    }
  } else if (result == kResultErase) {
    if (NameBuffer.letterCount > 0) --NameBuffer.letterCount;
  } else if (result == kResultSave) {
    SaveProfileName(currentSlotLabel, BuildProfileName());
    SceneState = SlotMenu;
  }
}
