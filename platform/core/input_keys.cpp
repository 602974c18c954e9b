// Keys, the letters they type and the input methods' text: the keys that navigate, press the
// left button or erase, the letters of the name entry's grid, and the system's text input that
// the frames ask for.
#include <cstddef>
#include <string_view>

#include "platform/core/input_events.h"
#include "platform/core/input_state.h"
#include "platform/core/pointer_targets.h"
#include "platform/display.h"
#include "platform/input.h"

using namespace core::inputs;

namespace {

// The keys an input method works with while it composes: choosing, committing, erasing and
// cancelling what it composes.
bool InputMethodKey(int key) {
  switch (key) {
    case kKeyEscape:
    case core::kKeyBackspace:
    case core::kKeyTab:
    case core::kKeyEnter:
    case core::kKeyPadEnter:
    case core::kKeySpace:
    case core::kKeyUp:
    case core::kKeyDown:
    case core::kKeyLeft:
    case core::kKeyRight: return true;
    default: return false;
  }
}

// Whether the text is the one character `typed` (A..Z and a..z alike, as Shift and Caps Lock
// change only the case); only a key that types a letter can type one of the grid's letters.
bool TextIsTyped(std::string_view utf8, char32_t typed) {
  if (utf8.size() != 1 || typed == 0 || typed >= 0x80) return false;
  auto fold = [](char32_t c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
  return fold(static_cast<unsigned char>(utf8[0])) == fold(typed);
}

// Whether a combining mark (of the blocks that Latin letters take theirs from) starts at byte
// `at`: U+0300..U+036F, U+1AB0..U+1AFF, U+1DC0..U+1DFF, U+20D0..U+20FF, U+FE20..U+FE2F.
bool CombiningMarkAt(std::string_view utf8, size_t at) {
  auto byte = [&](size_t i) {
    return i < utf8.size() ? static_cast<unsigned char>(utf8[i]) : 0u;
  };
  const unsigned lead = byte(at);
  if (lead >= 0xC0 && lead < 0xE0) {
    const unsigned code = ((lead & 0x1Fu) << 6) | (byte(at + 1) & 0x3Fu);
    return code >= 0x300 && code <= 0x36F;
  }
  if (lead >= 0xE0 && lead < 0xF0) {
    const unsigned code =
        ((lead & 0x0Fu) << 12) | ((byte(at + 1) & 0x3Fu) << 6) | (byte(at + 2) & 0x3Fu);
    return (code >= 0x1AB0 && code <= 0x1AFF) || (code >= 0x1DC0 && code <= 0x1DFF) ||
           (code >= 0x20D0 && code <= 0x20FF) || (code >= 0xFE20 && code <= 0xFE2F);
  }
  return false;
}

}  // namespace

namespace core::inputs {

void StopTextInput() {
  input.text.composing = false;
  if (!input.text.on) return;
  input.text.on = false;
  BackendSetTextInput(false, core::TextLine{});
}

}  // namespace core::inputs

namespace core {

void OnKeyEvent(int key, bool down, bool repeat, char32_t typed) {
  // What the input method works with is not the game's while it composes; a press it took
  // leaves nothing held, so its release does nothing either.
  if (down && input.text.composing && InputMethodKey(key)) return;
  if (down) input.repeatTyped = repeat ? typed : 0;
  // A repeat tells nothing new about a key held since its press; a key held through a switch
  // away is not down for the game afterwards, and its repeats do not make it so.
  if (repeat || key == kKeyOther || !ValidKey(key)) return;
  const bool wasDown = KeyDown(key);
  input.pendingKeys[static_cast<size_t>(key)] = down;
  if (key == kKeyEscape) {
    if (wasDown && !down) input.escapeLetGo = true;
    return;
  }
  if (down == wasDown) return;
  switch (key) {
    case kKeySpace: PressSourceChanged(key, Role::Select, down, true); return;
    case kKeyEnter:
    case kKeyPadEnter: PressSourceChanged(key, Role::Confirm, down, true); return;
    default: break;
  }
  if (!down) return;
  const bool shift = KeyDown(kKeyLeftShift) || KeyDown(kKeyRightShift);
  switch (key) {
    case kKeyTab: Navigate(shift ? Step::Previous : Step::Next); break;
    case kKeyLeft: Navigate(Step::Previous); break;
    case kKeyRight: Navigate(Step::Next); break;
    case kKeyUp: Navigate(Step::Up); break;
    case kKeyDown: Navigate(Step::Down); break;
    case kKeyBackspace: Enqueue(Action{Action::Erase}); break;
    default: break;
  }
}

void OnTextInput(std::string_view utf8) {
  const char32_t repeatTyped = input.repeatTyped;
  input.repeatTyped = 0;
  if (TextIsTyped(utf8, repeatTyped)) return;
  // Bytes of multi-byte characters are all 0x80 or above, never an ASCII letter. A letter
  // followed by combining marks is another letter (e and U+0301 make an e acute), which the
  // grid lacks.
  for (size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    int k = -1;
    if (c >= 'A' && c <= 'Z') k = c - 'A';
    if (c >= 'a' && c <= 'z') k = kLetterKeys / 2 + (c - 'a');
    if (k < 0 || CombiningMarkAt(utf8, i + 1)) continue;
    Action action{Action::Letter};
    action.letter = k;
    Enqueue(action);
  }
}

void OnTextEditing(std::string_view utf8) {
  input.text.composing = input.text.on && !utf8.empty();
}

}  // namespace core

void TakeTypedText(int x, int y, int width, int height) {
  input.text.wanted = true;
  if (!input.keyboardReady || !IsDisplayActive()) return;
  const core::TextLine line{x, y, width, height};
  if (input.text.on && input.text.line == line) return;
  input.text.on = true;
  input.text.line = line;
  BackendSetTextInput(true, line);
}

void ReleaseKeyboard() {
  StopTextInput();
  input.keyboardReady = false;
  input.keyboardReadable = false;
}
