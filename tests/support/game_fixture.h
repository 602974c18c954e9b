// Test fixture: a fresh headless run with settings, layout and captions in their start-up
// state, so each test starts where the program starts.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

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

  // Runs body until the picture of `frame` is drawn and returns it (empty if body ended
  // first): the frame hook takes it at the next presentation and stops the run there.
  template <typename F>
  static std::vector<uint32_t> PictureOf(int frame, F&& body) {
    struct StopRun {};
    std::vector<uint32_t> shot;
    headless::SetFrameHook([&](int n) {
      if (n == frame + 1) {
        shot = headless::CaptureFrame();
        throw StopRun{};
      }
    });
    try {
      body();
    } catch (const StopRun&) {
    }
    headless::SetFrameHook(nullptr);
    return shot;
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
