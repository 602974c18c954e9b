// Records each frame's hit tests of the pointer and steps among the elements they name.
#include "platform/core/pointer_targets.h"

#include <cstdlib>
#include <limits>

#include "platform/input.h"

namespace core {
namespace {

// Two records: the frame being drawn and the one before, whose elements are complete.
PointerFrame frames[2];
// More elements than any scene has; hit tests made without mouse polls (a benchmark's loop)
// are not kept beyond it.
constexpr size_t kMostElements = 128;
int current = 0;

// Twice an element's vertical and horizontal middle, so that odd sizes need no rounding.
int MiddleY2(const PointerElement& e) { return 2 * e.y + e.height; }
int MiddleX2(const PointerElement& e) { return 2 * e.x + e.width; }

bool IsLetterSprite(int sprite) {
  const int offset = sprite - kFirstLetterSprite;
  return offset >= 0 && offset % kLetterSpriteStep == 0 && offset / kLetterSpriteStep < kLetterKeys;
}

// The n-th button (0 = first) tested after the last letter key.
std::optional<int> ButtonAfterGrid(const PointerFrame& frame, int n) {
  int lastLetter = -1;
  for (int i = 0; i < static_cast<int>(frame.elements.size()); ++i)
    if (IsLetterSprite(frame.elements[static_cast<size_t>(i)].sprite)) lastLetter = i;
  if (lastLetter < 0) return std::nullopt;
  for (int i = lastLetter + 1; i < static_cast<int>(frame.elements.size()); ++i) {
    if (frame.elements[static_cast<size_t>(i)].sprite != kButtonSprite) continue;
    if (n-- == 0) return i;
  }
  return std::nullopt;
}

// Up or Down: the row of elements nearest to y2 (twice a vertical middle) in that direction,
// or, past the last row, the row at the other end; there the element nearest to x2.
std::optional<int> VerticalStep(const PointerFrame& frame, bool down, int x2, int y2) {
  const auto& elements = frame.elements;
  bool found = false;
  int rowY2 = 0;
  for (const auto& e : elements) {
    const int m = MiddleY2(e);
    if (down ? m <= y2 : m >= y2) continue;
    if (!found || (down ? m < rowY2 : m > rowY2)) rowY2 = m;
    found = true;
  }
  if (!found) {
    // Wrap around: Down from the last row goes to the first, Up from the first to the last.
    for (const auto& e : elements) {
      const int m = MiddleY2(e);
      if (!found || (down ? m < rowY2 : m > rowY2)) rowY2 = m;
      found = true;
    }
  }
  if (!found) return std::nullopt;
  int best = -1;
  long bestDistance = std::numeric_limits<long>::max();
  for (int i = 0; i < static_cast<int>(elements.size()); ++i) {
    const auto& e = elements[static_cast<size_t>(i)];
    if (MiddleY2(e) != rowY2) continue;
    const long distance = std::labs(static_cast<long>(MiddleX2(e)) - x2);
    if (distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

}  // namespace

void NoteHitTest(int spriteA, int xA, int yA, int widthA, int heightA, int spriteB, int xB,
                 int yB, int widthB, int heightB, bool hit) {
  if (spriteA != kPointerSprite || xA != MouseX() || yA != MouseY()) return;
  PointerFrame& frame = frames[current];
  if (frame.elements.size() >= kMostElements) return;
  if (hit && frame.hovered < 0) frame.hovered = static_cast<int>(frame.elements.size());
  frame.elements.push_back({spriteB, xB, yB, widthB, heightB});
  frame.pointerWidth = widthA;
  frame.pointerHeight = heightA;
}

const PointerFrame& StartPointerFrame() {
  current ^= 1;
  PointerFrame& next = frames[current];
  next.elements.clear();  // keeps its memory: no allocation in ordinary frames
  next.hovered = -1;
  return frames[current ^ 1];
}

void ResetPointerFrames() {
  for (auto& frame : frames) frame = PointerFrame{};
  current = 0;
}

std::optional<int> StepFrom(const PointerFrame& frame, int from, Step step, int dotX, int dotY) {
  const int count = static_cast<int>(frame.elements.size());
  if (count == 0) return std::nullopt;
  const bool onElement = from >= 0 && from < count;
  switch (step) {
    case Step::Next: return onElement ? (from + 1) % count : 0;
    case Step::Previous: return onElement ? (from + count - 1) % count : count - 1;
    case Step::Up:
    case Step::Down: {
      int x2 = 2 * dotX;
      int y2 = 2 * dotY;
      if (onElement) {
        x2 = MiddleX2(frame.elements[static_cast<size_t>(from)]);
        y2 = MiddleY2(frame.elements[static_cast<size_t>(from)]);
      }
      return VerticalStep(frame, step == Step::Down, x2, y2);
    }
  }
  return std::nullopt;
}

std::optional<int> FindLetterKey(const PointerFrame& frame, int k) {
  if (k < 0 || k >= kLetterKeys) return std::nullopt;
  const int sprite = kFirstLetterSprite + kLetterSpriteStep * k;
  for (int i = 0; i < static_cast<int>(frame.elements.size()); ++i)
    if (frame.elements[static_cast<size_t>(i)].sprite == sprite) return i;
  return std::nullopt;
}

std::optional<int> FindEraseKey(const PointerFrame& frame) { return ButtonAfterGrid(frame, 0); }
std::optional<int> FindSaveKey(const PointerFrame& frame) { return ButtonAfterGrid(frame, 1); }

bool HasLetterKeys(const PointerFrame& frame) {
  for (const auto& e : frame.elements)
    if (IsLetterSprite(e.sprite)) return true;
  return false;
}

void PointerOnElement(const PointerFrame& frame, int index, int& x, int& y) {
  const auto& e = frame.elements[static_cast<size_t>(index)];
  x = e.x + e.width / 2 - frame.pointerWidth / 2;
  y = e.y + e.height / 2 - frame.pointerHeight / 2;
}

}  // namespace core
