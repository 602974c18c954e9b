// The language-dependent texts; the three slot labels also name the profile groups.
#pragma once

#include <string>

struct CaptionsRecord {
  std::u16string startGame;
  std::u16string slotLabel1;
  std::u16string slotLabel2;
  std::u16string slotLabel3;
  std::u16string delete_;  // the erase button's text
  std::u16string back;
  std::u16string save;
};

// Written once by InitCaptions, read-only afterwards.
extern CaptionsRecord Captions;

// German captions when the GameSettings language is exactly "German", English otherwise.
void InitCaptions();
