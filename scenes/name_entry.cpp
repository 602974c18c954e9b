// The name-entry scene: a grid of 52 letter keys, a back key, the letters chosen so far on a
// name bar and, once there is a letter, an erase key and a save key.
#include <string>

#include "assets/fonts.h"
#include "assets/sprite_catalogue.h"
#include "platform/drawing.h"
#include "platform/input.h"
#include "platform/sprites.h"
#include "scenes/captions.h"
#include "scenes/layout.h"
#include "scenes/name_entry.h"
#include "shell/frame.h"
#include "shell/settings.h"

namespace {

using namespace catalogue;

constexpr int kNameBarX = 250;
constexpr int kNameBarY = 100;
constexpr int kNameBarWidth = 250;
constexpr int kNameBarHeight = 30;

constexpr int kBackKeyX = 100;
constexpr int kBackKeyY = 100;
constexpr int kBackTextX = 120;
constexpr int kBackTextY = 105;

// Key k stands in row k / 13, column k % 13; its test sprite is its normal picture.
constexpr int kKeyRows = 4;
constexpr int kKeyColumns = 13;
constexpr int kGridX = 260;
constexpr int kGridY = 200;
constexpr int kKeyPitch = 50;

constexpr std::u16string_view kHeadingText = u"Name ?";
constexpr std::u16string_view kCountLabel = u"Number of characters: ";
constexpr int kCountX = 10;
constexpr int kCountY = 10;
constexpr int32_t kShowCount = 1;

// The back key, the letter grid and, with at least one letter, erase and save: each tested
// and drawn in this order, so a click goes to the first key under the pointer.
void DrawKeys(int32_t& result) {
  ClickableElement(ButtonSprite, kBackKeyX, kBackKeyY, ButtonQuad, ButtonHoverQuad,
                   LetterResultBack, result);
  for (int row = 0; row < kKeyRows; ++row) {
    for (int column = 0; column < kKeyColumns; ++column) {
      const int k = kKeyColumns * row + column;
      ClickableElement(LetterKeySprite(k), kGridX + kKeyPitch * column, kGridY + kKeyPitch * row,
                       LetterKeyQuad(k), LetterKeyHoverQuad(k), LetterResultFirstLetter + k,
                       result);
    }
  }
  if (NameBuffer.letterCount >= 1) {
    ClickableElement(ButtonSprite, Layout.eraseButton.x, Layout.eraseButton.y, ButtonQuad,
                     ButtonHoverQuad, LetterResultErase, result);
    ClickableElement(ButtonSprite, Layout.saveButton.x, Layout.saveButton.y, ButtonQuad,
                     ButtonHoverQuad, LetterResultSave, result);
  }
}

void DrawChosenLetters() {
  for (int32_t i = 0; i < NameBuffer.letterCount && i < kMaxNameLetters; ++i) {
    const auto at = static_cast<size_t>(i);
    DrawQuad(NameBuffer.letterQuad[at], Layout.letterX[at], Layout.letterY, 255);
  }
}

void DrawTexts() {
  BeginScreenText();
  SetDrawingFont(FontHandle(HeadingFontSlot));
  DrawText(Layout.heading.x, Layout.heading.y, kHeadingText);
  SetDrawingFont(FontHandle(TextFontSlot));
  DrawText(kBackTextX, kBackTextY, Captions.back);
  if (NameBuffer.letterCount >= 1) {
    DrawText(Layout.eraseText.x, Layout.eraseText.y, Captions.delete_);
    DrawText(Layout.saveText.x, Layout.saveText.y, Captions.save);
  }
  if (GameSettings.showCharacterCount == kShowCount) {
    const std::string digits = std::to_string(NameBuffer.letterCount);
    std::u16string text(kCountLabel);
    text.append(digits.begin(), digits.end());
    DrawText(kCountX, kCountY, text);
  }
  EndDrawing();
}

}  // namespace

int32_t RunNameEntry() {
  int32_t result = -1;
  while (result < 0) {
    BeginMenuFrame();
    DrawQuad(NameBarQuad, kNameBarX, kNameBarY, 255);
    // Typed letters and what an input method composes belong on the name bar.
    TakeTypedText(kNameBarX, kNameBarY, kNameBarWidth, kNameBarHeight);
    DrawKeys(result);
    DrawChosenLetters();
    EndQuadBatch();
    DrawTexts();
    DrawCursorPass();
    // Escape wins over a key clicked in the same frame.
    if (KeyReleased(kKeyEscape)) result = LetterResultEscape;
    SuspendIfInactive();
  }
  return result;
}
