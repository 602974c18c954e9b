// Test fixture: a fresh headless run with settings, layout and captions in their start-up
// state, so each test starts where the program starts.
#pragma once

#include <gtest/gtest.h>

#include "assets/fonts.h"
#include "assets/sprite_catalogue.h"
#include "platform/display.h"
#include "platform/headless/headless.h"
#include "scenes/captions.h"
#include "scenes/layout.h"
#include "platform/input.h"
#include "shell/main_loop.h"
#include "shell/screen.h"
#include "shell/settings.h"

class GameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    ResetMainLoop();
    InitSettings();
    InitLayout();
    InitCaptions();
  }

  // The state start-up leaves for the first scene: input, fonts, the display and every sprite.
  static void StartScreen() {
    InitKeyboard();
    InitMouse();
    LoadFonts();
    OpenGameScreen();
    LoadSprites();
  }

  // Runs the code until the program ends; returns the exit code, or -1 if it did not end.
  template <typename F>
  static int RunUntilExit(F&& body) {
    try {
      body();
    } catch (const headless::ProgramEnded& ended) {
      return ended.code;
    }
    return -1;
  }
};
