// The name entry: the letters being composed, the scene, and the main loop's handling of its
// results.
#pragma once

#include <array>
#include <cstdint>
#include <string>

constexpr int32_t kMaxNameLetters = 10;

// LetterResult: what one run of the name entry reports.
constexpr int32_t LetterResultEscape = 0;
constexpr int32_t LetterResultBack = 1;
constexpr int32_t LetterResultFirstLetter = 2;  // letter key k gives 2 + k
constexpr int32_t LetterResultLastLetter = 53;
constexpr int32_t LetterResultErase = 100;
constexpr int32_t LetterResultSave = 101;

// Positions 0 .. letterCount - 1 are in use; letterQuad holds the normal quad of each letter.
struct NameBufferRecord {
  int32_t letterCount = 0;
  std::array<int32_t, kMaxNameLetters> letterQuad{};
};

// Kept for the whole run; emptied on every entry from the menu.
extern NameBufferRecord NameBuffer;

// Runs the letter grid until one click or an Escape release; returns the LetterResult.
int32_t RunNameEntry();

// Applies a LetterResult to NameBuffer and SceneState, saving the name on 101.
void HandleNameEntryResult(int32_t result);

// The one-letter string of a letter key's normal quad, empty for any other value.
std::u16string LetterChar(int32_t quadId);

// The name made of the letters in use.
std::u16string BuildProfileName();
