// Screen points of every element the scenes draw, including the animated intro points and
// the two background scroll offsets.
#pragma once

#include <array>
#include <cstdint>

struct Point {
  int32_t x = 0;
  int32_t y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct LayoutRecord {
  Point titleLogo, emblemTop, emblemLeft, emblemRight;
  int32_t backgroundScrollA = 0;
  int32_t backgroundScrollB = 0;
  Point heading;
  Point slotButton1, slotText1, slotButton2, slotText2, slotButton3, slotText3;
  Point nameBar1, nameTab1, nameText1, nameBar2, nameTab2, nameText2, nameBar3, nameTab3,
      nameText3;
  Point copyButton, copyText, deleteButton, deleteText, optionsButton, optionsText, quitButton,
      quitText;
  std::array<int32_t, 10> letterX{};
  int32_t letterY = 0;
  Point eraseButton, eraseText, saveButton, saveText;
};

// Written once by InitLayout; afterwards only the intro points and the scroll offsets change.
extern LayoutRecord Layout;

// Fills Layout for the GameSettings display size. The four screen-dependent intro points are
// set only at 1024 x 768 and 1280 x 768 and stay (0, 0) otherwise.
void InitLayout();
