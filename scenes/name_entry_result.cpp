// The main loop's handling of name-entry results: letters, erase, save, back.
#include "assets/sprite_catalogue.h"
#include "profiles/profile_store.h"
#include "scenes/name_entry.h"
#include "shell/main_loop.h"

// Turns the code one name-entry run returns into a change of NameBuffer or SceneState. The buffer
// holds the quad ids of the chosen letters, not characters; saving converts them to text and
// stores it under currentSlotLabel. Letters and erase leave SceneState alone, so the main loop
// runs the name entry again.
NameBufferRecord NameBuffer;

namespace {

constexpr int32_t kLettersPerCase = 26;

}  // namespace

std::u16string LetterChar(int32_t quadId) {
  // Key indices 0 to 25 are capitals and 26 to 51 small letters: the quad of index 27 is met at k
  // = 1 and gives 'b'.
  for (int32_t k = 0; k < kLettersPerCase; ++k) {
    if (quadId == catalogue::LetterKeyQuad(k))
      return std::u16string(1, static_cast<char16_t>(u'A' + k));
    if (quadId == catalogue::LetterKeyQuad(kLettersPerCase + k))
      return std::u16string(1, static_cast<char16_t>(u'a' + k));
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
  if (result == LetterResultEscape || result == LetterResultBack) {
    SceneState = SlotMenu;
    NameBuffer.letterCount = 0;
  } else if (result >= LetterResultFirstLetter && result <= LetterResultLastLetter) {
    // A letter beyond kMaxNameLetters is dropped, which keeps the write inside the array.
    if (NameBuffer.letterCount < kMaxNameLetters) {
      NameBuffer.letterQuad[static_cast<size_t>(NameBuffer.letterCount)] =
          catalogue::LetterKeyQuad(result - LetterResultFirstLetter);
      ++NameBuffer.letterCount;
    }
  } else if (result == LetterResultErase) {
    if (NameBuffer.letterCount > 0) --NameBuffer.letterCount;
  } else if (result == LetterResultSave) {
    // letterCount stays as it is here; ApplySlotMenuResult zeroes it before the next name entry.
    SaveProfileName(currentSlotLabel, BuildProfileName());
    SceneState = SlotMenu;
  }
}
