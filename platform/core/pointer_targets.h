// The clickable elements of the scene on screen, as its hit tests against the pointer show
// them, and the rules by which keys and a gamepad's d-pad move the pointer among them and find
// the element that a typed letter, Backspace or Enter stands for.
#pragma once

#include <optional>
#include <vector>

namespace core {

// The game's pictures that typed input aims at. Every scene hit-tests the pointer sprite at
// the pointer against each clickable element, in the order it draws them, so a frame's hit
// tests name the scene's elements in a fixed reading order.
constexpr int kPointerSprite = 20;
// The 52 letter keys A..Z, a..z: key k shows sprite kFirstLetterSprite + kLetterSpriteStep * k.
constexpr int kFirstLetterSprite = 47;
constexpr int kLetterSpriteStep = 4;
constexpr int kLetterKeys = 52;
// The plain button. In the name entry the first button tested after the letter grid is the
// erase key and the second the save key; both are there only once a letter is chosen.
constexpr int kButtonSprite = 27;

// One clickable element as a frame tested it: its picture and rectangle.
struct PointerElement {
  int sprite = 0;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The elements of one frame in the order they were tested, the first one the pointer was
// over (-1 for none), and the pointer sprite's size.
struct PointerFrame {
  std::vector<PointerElement> elements;
  int hovered = -1;
  int pointerWidth = 0;
  int pointerHeight = 0;
};

// Where navigation goes from the element under the pointer.
enum class Step { Next, Previous, Up, Down };

// Element that a hit test of the pointer sprite placed at the pointer found, or did not find,
// under the pointer; other hit tests are not the pointer's and are not kept.
void NoteHitTest(int spriteA, int xA, int yA, int widthA, int heightA, int spriteB, int xB,
                 int yB, int widthB, int heightB, bool hit);

// Begins a new frame's record and returns the one of the frame before.
const PointerFrame& StartPointerFrame();

// Forgets both records (tests, start-up).
void ResetPointerFrames();

// Index of the element that a step from element `from` reaches (from < 0: from the pointer's
// dot at dotX, dotY). Next and Previous follow the order of the elements, wrapping around; Up
// and Down go to the nearest row above or below (elements sharing a vertical centre), wrapping
// from the last row to the first, and there to the element nearest in x. None when empty.
std::optional<int> StepFrom(const PointerFrame& frame, int from, Step step, int dotX, int dotY);

// The element of letter key k (0..51), and the name entry's erase and save keys.
std::optional<int> FindLetterKey(const PointerFrame& frame, int k);
std::optional<int> FindEraseKey(const PointerFrame& frame);
std::optional<int> FindSaveKey(const PointerFrame& frame);

// Whether the frame is the name entry's: its elements include letter keys.
bool HasLetterKeys(const PointerFrame& frame);

// The pointer position that puts the middle of the pointer sprite on the element's middle.
void PointerOnElement(const PointerFrame& frame, int index, int& x, int& y);

}  // namespace core
