// Pads are opened by the instance id they report, whatever device index their plugging-in
// event named: SDL's own virtual joysticks are plugged in and out between two handlings of the
// events, and each pad present afterwards must be open and reach the input core.
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/input_events.h"
#include "platform/sdl/sdl_backend.h"

// What the gamepad code tells the input core, noted here in place of the core.
namespace {
struct PadCall {
  int pad;
  core::PadButton button;
  bool down;
};
std::vector<PadCall> buttons;
std::vector<int> removed;
}  // namespace

namespace core {
void OnPadButton(int pad, PadButton button, bool down) { buttons.push_back({pad, button, down}); }
void OnPadAxis(int, PadAxis, int) {}
void OnPadRemoved(int pad) { removed.push_back(pad); }
}  // namespace core

namespace sdl {
void HandleEvent(const SDL_Event& event) { HandleGamepadEvent(event); }
}  // namespace sdl

namespace {

class GamepadOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    sdl::StartGamepads();
    buttons.clear();
    removed.clear();
  }
  void TearDown() override {
    for (SDL_Joystick* held : held_) SDL_JoystickClose(held);
    sdl::StopGamepads();
    SDL_Quit();
  }

  // A pad SDL maps as a game controller; the test holds it open as a joystick of its own, to
  // press its buttons. Returns its instance id.
  SDL_JoystickID Plug() {
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER,
                                                SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    EXPECT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    EXPECT_NE(joystick, nullptr) << SDL_GetError();
    held_.push_back(joystick);
    return SDL_JoystickInstanceID(joystick);
  }

  void Unplug(SDL_JoystickID id) {
    for (auto it = held_.begin(); it != held_.end(); ++it) {
      if (SDL_JoystickInstanceID(*it) != id) continue;
      SDL_JoystickClose(*it);
      held_.erase(it);
      break;
    }
    for (int index = 0; index < SDL_NumJoysticks(); ++index)
      if (SDL_JoystickGetDeviceInstanceID(index) == id) SDL_JoystickDetachVirtual(index);
  }

  // Presses and lets go of the pad's A button; true when the input core heard both.
  bool PressReachesTheCore(SDL_JoystickID id) {
    SDL_Joystick* joystick = SDL_JoystickFromInstanceID(id);
    if (joystick == nullptr) return false;
    buttons.clear();
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1);
    Handle();
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 0);
    Handle();
    return buttons.size() == 2 && buttons[0].pad == id && buttons[0].down && !buttons[1].down;
  }

  // One handling of the pending events, as the game's event loop does it once per frame.
  static void Handle() {
    SDL_JoystickUpdate();
    SDL_Event event;
    while (SDL_PollEvent(&event)) sdl::HandleGamepadEvent(event);
    sdl::OpenPresentPads();
  }

  std::vector<SDL_Joystick*> held_;
};

TEST_F(GamepadOpenTest, EveryPadPresentAfterAPollIsOpen) {
  struct Case {
    const char* what;
    int openBefore;   // pads plugged in and handled before
    int plugged;      // pads plugged in within the poll
    int unplugged;    // of the pads open before, unplugged within the same poll (the first ones)
  };
  const Case cases[] = {
      {"two pads plugged in within one poll", 0, 2, 0},
      {"a pad plugged in while an open one is unplugged", 1, 1, 1},
      {"two pads plugged in while two open ones are unplugged", 2, 2, 2},
      {"three pads plugged in, one of three open ones unplugged", 3, 3, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<SDL_JoystickID> before;
    for (int i = 0; i < c.openBefore; ++i) before.push_back(Plug());
    Handle();
    for (SDL_JoystickID id : before) EXPECT_TRUE(sdl::PadOpen(id));
    std::vector<SDL_JoystickID> present(before.begin() + c.unplugged, before.end());
    for (int i = 0; i < c.plugged; ++i) present.push_back(Plug());
    for (int i = 0; i < c.unplugged; ++i) Unplug(before[static_cast<size_t>(i)]);
    Handle();
    for (SDL_JoystickID id : present) {
      EXPECT_TRUE(sdl::PadOpen(id)) << "pad " << id;
      EXPECT_TRUE(PressReachesTheCore(id)) << "pad " << id;
    }
    for (int i = 0; i < c.unplugged; ++i) EXPECT_FALSE(sdl::PadOpen(before[static_cast<size_t>(i)]));
    for (SDL_JoystickID id : present) Unplug(id);
    Handle();
  }
}

}  // namespace
