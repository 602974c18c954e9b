// The sprite and quad catalogue: every id the game draws or hit-tests, and LoadSprites.
#pragma once

#include <cstdint>

namespace catalogue {

constexpr int EmblemSprite = 0;
constexpr int TopPieceQuad = 3;  // the three emblem pieces all show EmblemSprite
constexpr int LeftPieceQuad = 5;
constexpr int RightPieceQuad = 7;
constexpr int TitleSprite = 8;
constexpr int TitleQuad = 9;
constexpr int PanelSprite = 22;
constexpr int PanelQuad = 23;
constexpr int CloudSprite = 24;
constexpr int CloudQuadA = 25;  // both cloud quads show CloudSprite
constexpr int CloudQuadB = 26;
constexpr int ButtonSprite = 27;
constexpr int ButtonQuad = 28;
constexpr int ButtonHoverSprite = 29;
constexpr int ButtonHoverQuad = 30;
constexpr int SlotButtonSprite = 31;
constexpr int SlotButtonQuad = 32;
constexpr int TabSprite = 33;
constexpr int TabQuad = 34;
constexpr int SlotButtonHoverSprite = 35;
constexpr int SlotButtonHoverQuad = 36;
constexpr int NameBarSprite = 37;
constexpr int NameBarQuad = 38;
constexpr int ConfirmPanelSprite = 39;
constexpr int ConfirmPanelQuad = 40;

// LetterKey: letter k (0..25 for A..Z, 26..51 for a..z) has its normal picture at sprite
// 47 + 4k shown by quad 48 + 4k, and its hovered picture at sprite 49 + 4k shown by 50 + 4k.
constexpr int LetterKeyCount = 52;
constexpr int LetterKeySprite(int k) { return 47 + 4 * k; }
constexpr int LetterKeyQuad(int k) { return 48 + 4 * k; }
constexpr int LetterKeyHoverSprite(int k) { return 49 + 4 * k; }
constexpr int LetterKeyHoverQuad(int k) { return 50 + 4 * k; }

}  // namespace catalogue

// The 16 x 16 pointer sprite painted by LoadSprites, and its quad.
constexpr int CursorSprite = 20;
constexpr int CursorQuad = 21;

// Makes every sprite and quad of the catalogue (the pointer painted, the pictures decoded from
// the program); always 0.
int32_t LoadSprites();
