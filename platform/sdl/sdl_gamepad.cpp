// Gamepads through SDL's game controller API: each pad that SDL has a mapping for (its own
// database, plus SDL_GAMECONTROLLERCONFIG, which SDL reads itself) is opened once it is
// present and closed when it is unplugged; its south, east and Start buttons, its d-pad and
// its left stick go to the input core. Joysticks without a mapping are never opened.
#include <SDL.h>

#include <map>
#include <set>

#include "platform/core/input_events.h"
#include "platform/sdl/sdl_backend.h"

namespace {

bool started = false;

// The open pads by their instance id, which SDL never gives to another device.
std::map<SDL_JoystickID, SDL_GameController*> pads;

bool PadButton(Uint8 button, core::PadButton& out) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A: out = core::PadButton::South; return true;
    case SDL_CONTROLLER_BUTTON_B: out = core::PadButton::East; return true;
    case SDL_CONTROLLER_BUTTON_START: out = core::PadButton::Start; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: out = core::PadButton::DpadUp; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: out = core::PadButton::DpadDown; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: out = core::PadButton::DpadLeft; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: out = core::PadButton::DpadRight; return true;
    default: return false;
  }
}

// Pads SDL could not open (taken by another program, no permission): not tried again.
std::set<SDL_JoystickID> refused;

// Opens every pad present that is not open yet. The device index of SDL_CONTROLLERDEVICEADDED
// is where the pad stood when it was plugged in; pads plugged or unplugged since then move
// it. So the pads are found by the instance id each reports now, with SDL's list of devices
// held still while they are opened.
void OpenNewPads() {
  SDL_LockJoysticks();
  for (int index = 0; index < SDL_NumJoysticks(); ++index) {
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
    if (id < 0 || pads.count(id) != 0 || refused.count(id) != 0 || !SDL_IsGameController(index))
      continue;
    SDL_GameController* controller = SDL_GameControllerOpen(index);
    if (controller == nullptr) {
      refused.insert(id);
      continue;
    }
    if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller)) != id) {
      SDL_GameControllerClose(controller);
      continue;
    }
    pads[id] = controller;
  }
  SDL_UnlockJoysticks();
}

void Close(SDL_JoystickID id) {
  refused.erase(id);
  auto it = pads.find(id);
  if (it == pads.end()) return;
  core::OnPadRemoved(id);
  SDL_GameControllerClose(it->second);
  pads.erase(it);
}

}  // namespace

namespace sdl {

void StartGamepads() {
  if (started) return;
  // Without the subsystem the game is played without gamepads, as before.
  started = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

void StopGamepads() {
  if (!started) return;
  for (auto& [id, controller] : pads) {
    core::OnPadRemoved(id);
    SDL_GameControllerClose(controller);
  }
  pads.clear();
  refused.clear();
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  started = false;
}

void PauseGamepads() {
  // SDL polls the pads every millisecond while it waits for events with any pad plugged in;
  // without its automatic updates a suspended game sleeps until a window event arrives.
  if (started) SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
}

void ResumeGamepads() {
  if (!started) return;
  SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "1");
  // What the pads did while the game was away, pads plugged in or out included, is read now,
  // before the display is open again: presses and tilts from then count for nothing (the
  // input core and SDL both drop them while no window of the game is active), releases and
  // unplugging let go of what was held.
  SDL_JoystickUpdate();
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_JOYAXISMOTION, SDL_CONTROLLERSENSORUPDATE) > 0)
    HandleEvent(event);
}

void OpenPresentPads() {
  if (started) OpenNewPads();
}

bool PadOpen(SDL_JoystickID id) { return pads.count(id) != 0; }

void HandleGamepadEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
      OpenNewPads();
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      Close(event.cdevice.which);
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      auto it = pads.find(event.cbutton.which);
      core::PadButton button{};
      if (it == pads.end() || !PadButton(event.cbutton.button, button)) break;
      // SDL lets go of every button of a pad that is unplugged, then reports the removal; the
      // removal lets go of them without acting as Escape, so those releases are not passed on.
      if (!SDL_GameControllerGetAttached(it->second)) break;
      core::OnPadButton(event.cbutton.which, button, event.type == SDL_CONTROLLERBUTTONDOWN);
      break;
    }
    case SDL_CONTROLLERAXISMOTION:
      if (pads.count(event.caxis.which) == 0) break;
      if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
        core::OnPadAxis(event.caxis.which, core::PadAxis::LeftX, event.caxis.value);
      if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
        core::OnPadAxis(event.caxis.which, core::PadAxis::LeftY, event.caxis.value);
      break;
    default:
      break;
  }
}

}  // namespace sdl
