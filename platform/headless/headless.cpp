// The test backend: everything the game sees of the outside world, simulated in memory and
// driven by a script of per-frame events.
#include "platform/headless/headless.h"
#include "platform/headless/sound_headless.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <sstream>

#include "platform/clock.h"
#include "platform/core/display_state.h"
#include "platform/core/input_events.h"
#include "platform/core/sprite_store.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/message.h"
#include "platform/process.h"
#include "platform/sprites.h"

namespace headless {
namespace {

// Everything this backend simulates, in one object shared by the test controls in namespace
// headless and the platform functions at the end. Tests fill the script and the switches;
// PresentFrame and WaitWindowEvent take events from the script, and Apply turns them into calls to
// the core or changes to these fields. Whether the display is open or active is not kept here but
// in the core.
struct State {
  // Indexed by the number of a Facility, so the array must have room for the highest enumerator.
  bool failing[5] = {};
  int desktopDepth = 32;
  int desktopRefresh = 60;
  bool desktopExamined = false;
  bool openDisplayFails = false;
  // Kept as a double so that the fractions of a frame add up: at 1000/60 ms three frames make 50
  // ms, where whole steps of 16 would make 48.
  double ticks = 0.0;
  double msPerFrame = 1000.0 / 60.0;
  int frame = 0;
  int shown = 0;
  std::deque<Event> script;  // ordered by frame, stable within a frame
  std::function<void(int)> frameHook;
  std::vector<std::string> calls;
  std::vector<std::string> soundCalls;
  bool windowOpen = false;
  int windowState = kWindowNormal;
  bool mouseCaptured = false;
  bool textInputOn = false;
  core::TextLine textInputLine;
};

State state;

bool Failing(Facility f) { return state.failing[static_cast<int>(f)]; }

std::string Narrow(std::u16string_view text) { return Utf16ToUtf8(text); }

// Keys, buttons and motion reach the game only through its active display, as on a desktop
// where another window holds the keyboard and the pointer while the game is in the
// background or suspended: what arrives then is dropped, not kept for later.
bool IsInput(EventKind kind) {
  // Pad events and TouchCancel fall to the default with the window and focus events, so Apply
  // passes them on even while the display is inactive.
  switch (kind) {
    case EventKind::Move:
    case EventKind::MoveTo:
    case EventKind::ButtonDown:
    case EventKind::ButtonUp:
    case EventKind::EscDown:
    case EventKind::EscUp:
    case EventKind::KeyDown:
    case EventKind::KeyUp:
    case EventKind::KeyRepeat:
    case EventKind::Text:
    case EventKind::Compose:
    case EventKind::PointAt:
    case EventKind::TouchDown:
    case EventKind::TouchMove:
    case EventKind::TouchUp:
      return true;
    default:
      return false;
  }
}

// The character a key event's key types: the key named by a single character types it.
char32_t TypedBy(const Event& e) {
  // ReadOperands sets the text of a key event only for one-character names: "key-down a" types
  // 'a', while "key-down enter" has no text and gives 0. The cast keeps a byte above 127 from
  // turning negative.
  return e.text.size() == 1 ? static_cast<unsigned char>(e.text[0]) : 0;
}

// Applies one event.
void Apply(const Event& e) {
  // Tested for each event as its turn comes, so a focus-gained earlier in the same frame lets the
  // input after it through.
  if (IsInput(e.kind) && !IsDisplayActive()) return;
  switch (e.kind) {
    case EventKind::Move: core::OnMouseMotion(e.a, e.b); break;
    // The core takes relative motion, so the target is turned into a distance from the present
    // pointer: with the pointer at x 100, "moveto 130 ..." moves it by 30.
    case EventKind::MoveTo: core::OnMouseMotion(e.a - MouseX(), e.b - MouseY()); break;
    case EventKind::ButtonDown: core::OnMouseButton(kMouseLeft, true); break;
    case EventKind::ButtonUp: core::OnMouseButton(kMouseLeft, false); break;
    case EventKind::EscDown: core::OnKeyEvent(kKeyEscape, true); break;
    case EventKind::EscUp: core::OnKeyEvent(kKeyEscape, false); break;
    case EventKind::FocusLost:
      core::SetDisplayActive(false);
      core::OnInputLost();
      break;
    case EventKind::DeviceLost: core::GiveUpDisplay(); break;
    case EventKind::FocusGained:
      // Regaining the focus must not activate a display that was closed meanwhile.
      if (core::DisplayOpen()) core::SetDisplayActive(true);
      break;
    case EventKind::Minimize:
      // Window events change only an open window; with none open they are consumed without effect.
      if (state.windowOpen) state.windowState = kWindowStateMinimized;
      break;
    case EventKind::Restore:
      if (state.windowOpen) state.windowState = kWindowNormal;
      break;
    case EventKind::Maximize:
      if (state.windowOpen) state.windowState = kWindowMaximized;
      break;
    case EventKind::CloseRequest: break;  // close requests are ignored
    // Moves the clock without a frame passing, on top of the msPerFrame that PresentFrame adds.
    case EventKind::Advance: state.ticks += e.a; break;
    case EventKind::KeyDown: core::OnKeyEvent(e.a, true, false, TypedBy(e)); break;
    case EventKind::KeyUp: core::OnKeyEvent(e.a, false, false, TypedBy(e)); break;
    case EventKind::KeyRepeat: core::OnKeyEvent(e.a, true, true, TypedBy(e)); break;
    case EventKind::Text: core::OnTextInput(e.text); break;
    // "compose-end" is the same event without an operand, so it arrives here with an empty text.
    case EventKind::Compose: core::OnTextEditing(e.text); break;
    case EventKind::PointAt: core::OnPointerAt(e.a, e.b); break;
    case EventKind::TouchDown: core::OnTouch(core::TouchPhase::Down, e.a, e.b); break;
    case EventKind::TouchMove: core::OnTouch(core::TouchPhase::Move, e.a, e.b); break;
    case EventKind::TouchUp: core::OnTouch(core::TouchPhase::Up, e.a, e.b); break;
    case EventKind::TouchCancel: core::OnTouch(core::TouchPhase::Cancel, 0, 0); break;
    // The operand b holds the index found by PadButtonNamed, cast back to the core's enum.
    case EventKind::PadDown: core::OnPadButton(e.a, static_cast<core::PadButton>(e.b), true); break;
    case EventKind::PadUp: core::OnPadButton(e.a, static_cast<core::PadButton>(e.b), false); break;
    case EventKind::PadAxis: core::OnPadAxis(e.a, static_cast<core::PadAxis>(e.b), e.c); break;
    case EventKind::PadRemoved: core::OnPadRemoved(e.a); break;
  }
}

// Applies the events due by this frame. A loss of the display ends the frame's processing:
// the events after it are left for the suspension's WaitWindowEvent, as a window manager's
// messages would arrive while the program waits.
void ApplyDue(int frame) {
  // Compares with <= so that events left over from an earlier frame are still applied. If frame 3
  // holds focus-lost and focus-gained, the first ends the loop; the second goes to
  // WaitWindowEvent, or to frame 4 if the program presents again without waiting.
  while (!state.script.empty() && state.script.front().frame <= frame) {
    // A copy, since pop_front destroys the element before Apply and the test below use it.
    Event e = state.script.front();
    state.script.pop_front();
    Apply(e);
    if (e.kind == EventKind::FocusLost || e.kind == EventKind::DeviceLost) break;
  }
}

// What follows an event's name: i an integer, k a key name, t a word of text, p a pad
// number, b a pad button, x a stick axis.
EventKind ParseKind(const std::string& word, std::string& operands) {
  // Each row ties a script word to its event and to the operand letters that ReadOperands follows.
  // A new event needs a row here and a case in Apply, and also one in IsInput if an inactive
  // display should drop it.
  struct Name {
    const char* text;
    EventKind kind;
    const char* operands;
  };
  static const Name names[] = {
      {"move", EventKind::Move, "ii"},        {"moveto", EventKind::MoveTo, "ii"},
      {"down", EventKind::ButtonDown, ""},    {"up", EventKind::ButtonUp, ""},
      {"esc-down", EventKind::EscDown, ""},   {"esc-up", EventKind::EscUp, ""},
      {"focus-lost", EventKind::FocusLost, ""}, {"focus-gained", EventKind::FocusGained, ""},
      {"minimize", EventKind::Minimize, ""},  {"restore", EventKind::Restore, ""},
      {"maximize", EventKind::Maximize, ""},  {"close", EventKind::CloseRequest, ""},
      {"advance", EventKind::Advance, "i"},   {"device-lost", EventKind::DeviceLost, ""},
      {"key-down", EventKind::KeyDown, "k"},  {"key-up", EventKind::KeyUp, "k"},
      {"key-repeat", EventKind::KeyRepeat, "k"}, {"text", EventKind::Text, "t"},
      {"compose", EventKind::Compose, "t"}, {"compose-end", EventKind::Compose, ""},
      {"point", EventKind::PointAt, "ii"},    {"touch-down", EventKind::TouchDown, "ii"},
      {"touch-move", EventKind::TouchMove, "ii"}, {"touch-up", EventKind::TouchUp, "ii"},
      {"touch-cancel", EventKind::TouchCancel, ""},
      {"pad-down", EventKind::PadDown, "pb"}, {"pad-up", EventKind::PadUp, "pb"},
      {"pad-axis", EventKind::PadAxis, "pxi"}, {"pad-removed", EventKind::PadRemoved, "p"},
  };
  for (const auto& n : names) {
    if (word == n.text) {
      operands = n.operands;
      return n.kind;
    }
  }
  // A misspelt event stops the loading instead of quietly leaving the event out of the test.
  throw std::invalid_argument("unknown script event: " + word);
}

// Key names of the script and the core's key numbers; any other single character is a key
// the game has no number for.
int KeyNamed(const std::string& name) {
  struct Key {
    const char* name;
    int key;
  };
  static const Key keys[] = {
      {"esc", kKeyEscape},          {"backspace", core::kKeyBackspace}, {"tab", core::kKeyTab},
      {"enter", core::kKeyEnter},   {"kp-enter", core::kKeyPadEnter},   {"lshift", core::kKeyLeftShift},
      {"rshift", core::kKeyRightShift}, {"space", core::kKeySpace},     {"up", core::kKeyUp},
      {"down", core::kKeyDown},     {"left", core::kKeyLeft},           {"right", core::kKeyRight},
  };
  for (const auto& k : keys)
    if (name == k.name) return k.key;
  // The character itself is not lost: ReadOperands keeps it in the event's text, from which
  // TypedBy reads it.
  if (name.size() == 1) return core::kKeyOther;
  throw std::invalid_argument("unknown key: " + name);
}

int PadButtonNamed(const std::string& name) {
  // The position in this array becomes the core::PadButton, so the order must follow that enum,
  // and the loop below needs a name for every one of the kPadButtonCount buttons.
  static const char* const buttons[] = {"south", "east", "start", "dpad-up", "dpad-down",
                                        "dpad-left", "dpad-right"};
  for (int i = 0; i < core::kPadButtonCount; ++i)
    if (name == buttons[i]) return i;
  throw std::invalid_argument("unknown pad button: " + name);
}

int PadAxisNamed(const std::string& name) {
  if (name == "x") return static_cast<int>(core::PadAxis::LeftX);
  if (name == "y") return static_cast<int>(core::PadAxis::LeftY);
  throw std::invalid_argument("unknown stick axis: " + name);
}

// Reads the operands of one event into a, b, c and text, in the order the letters give.
void ReadOperands(std::istringstream& words, const std::string& operands, Event& e,
                  const std::string& line) {
  // Numbers fill a, b and c from left to right, so an operand string may hold at most three
  // letters besides t. "pad-axis 0 y -500" with "pxi" gives a = 0, b = the number of LeftY and c =
  // -500.
  int* const slots[] = {&e.a, &e.b, &e.c};
  size_t next = 0;
  for (char kind : operands) {
    std::string word;
    if (!(words >> word)) throw std::invalid_argument("bad script line: " + line);
    // A text is a single word and takes no number slot; it cannot contain blanks.
    if (kind == 't') {
      e.text = word;
      continue;
    }
    int value = 0;
    if (kind == 'k') {
      value = KeyNamed(word);
      if (word.size() == 1) e.text = word;
    } else if (kind == 'b') {
      value = PadButtonNamed(word);
    } else if (kind == 'x') {
      value = PadAxisNamed(word);
    } else {
      // stoi stops at the first character that is no digit, so "12x" would pass as 12. Comparing
      // used with the word's length refuses it; setting used to 0 sends words that stoi throws on,
      // including numbers too large for int, to the same error.
      size_t used = 0;
      try {
        value = std::stoi(word, &used);
      } catch (const std::exception&) {
        used = 0;
      }
      if (used == 0 || used != word.size()) throw std::invalid_argument("bad script line: " + line);
    }
    *slots[next++] = value;
  }
}

}  // namespace

void Reset() {
  ResetSound();
  // A fresh State drops the script, the frame hook, both logs and the failure switches together,
  // and puts the clock and the frame counters back to 0.
  state = State{};
  core::SetDisplayOpen(false);
  core::ResetInput();
}

// There is no switch back for one facility; Reset clears them all.
void FailFacility(Facility facility) { state.failing[static_cast<int>(facility)] = true; }
bool FacilityFails(Facility facility) { return Failing(facility); }

void SetDesktop(int depth, int refreshRate) {
  state.desktopDepth = depth;
  state.desktopRefresh = refreshRate;
}

void SetOpenDisplayFails(bool fails) { state.openDisplayFails = fails; }
void SetTicks(uint32_t ticks) { state.ticks = ticks; }
void SetMsPerFrame(double ms) { state.msPerFrame = ms; }

// Each line reads "frame N event operands", for example "frame 12 move 5 -3". Lines need not be in
// order of frame, since Schedule sorts them in. A bad line throws, and the events of the lines
// before it stay scheduled.
void LoadScript(std::string_view text) {
  std::istringstream lines{std::string(text)};
  std::string line;
  while (std::getline(lines, line)) {
    // Cuts off a comment, which may follow an event on the same line. A '#' can therefore not be
    // an operand.
    if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string word;
    if (!(words >> word)) continue;
    Event e{};
    // After this test word holds the event's name, the third word of the line.
    if (word != "frame" || !(words >> e.frame) || !(words >> word))
      throw std::invalid_argument("bad script line: " + line);
    std::string operands;
    e.kind = ParseKind(word, operands);
    ReadOperands(words, operands, e, line);
    Schedule(e);
  }
}

void Schedule(Event event) {
  // upper_bound finds the place after the last event of the same frame, so events of one frame run
  // in the order they were scheduled. lower_bound would reverse them.
  auto at = std::upper_bound(state.script.begin(), state.script.end(), event,
                             [](const Event& x, const Event& y) { return x.frame < y.frame; });
  state.script.insert(at, event);
}

void SetFrameHook(std::function<void(int)> hook) { state.frameHook = std::move(hook); }

int FrameCount() { return state.frame; }
int ShownFrames() { return state.shown; }
// Goes through 64 bits because converting a double beyond the range of uint32_t directly is
// undefined. This way the count wraps: 4294967301 ms reads as 5.
uint32_t Ticks() { return static_cast<uint32_t>(static_cast<uint64_t>(state.ticks)); }

const std::vector<std::string>& Calls() { return state.calls; }
void LogCall(std::string call) { state.calls.push_back(std::move(call)); }
// Matches by prefix, so "OpenDisplay(" counts the calls with any arguments; CountSoundCalls
// compares the whole entry instead.
size_t CountCalls(std::string_view prefix) {
  return static_cast<size_t>(std::count_if(state.calls.begin(), state.calls.end(),
                                           [&](const std::string& c) { return c.starts_with(prefix); }));
}

void ClearLogs() {
  // Swapping with an empty vector also gives the memory back, which clear would keep reserved.
  std::vector<std::string>().swap(state.calls);
  std::vector<std::string>().swap(state.soundCalls);
}

const std::vector<std::string>& SoundCalls() { return state.soundCalls; }
void LogSoundCall(std::string call) { state.soundCalls.push_back(std::move(call)); }
size_t CountSoundCalls(std::string_view call) {
  return static_cast<size_t>(std::count(state.soundCalls.begin(), state.soundCalls.end(), call));
}

int SimulatedWindowState() { return state.windowOpen ? state.windowState : kWindowNormal; }
bool SimulatedWindowOpen() { return state.windowOpen; }
bool MouseCaptured() { return state.mouseCaptured; }
bool TextInputOn() { return state.textInputOn; }
core::TextLine TextInputLine() { return state.textInputLine; }

// Returns a copy, so that a test can compare it with frames drawn later.
std::vector<uint32_t> CaptureFrame() {
  const uint32_t* fb = core::Framebuffer();
  return std::vector<uint32_t>(fb, fb + core::kScreenWidth * core::kScreenHeight);
}

bool SavePixelsPng(const std::string& path, const uint32_t* pixels, int width, int height) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // setjmp returns 0 at first; when a libpng call further down fails, control comes back here with
  // a non-zero value, and the same branch cleans up and reports the failure.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(static_cast<size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint32_t p = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
      // The pixels are 0xAARRGGBB and the casts keep the low byte: 0xFF204060 becomes 20 40 60 in
      // hexadecimal, and alpha is dropped.
      row[static_cast<size_t>(x) * 3 + 0] = static_cast<png_byte>(p >> 16);
      row[static_cast<size_t>(x) * 3 + 1] = static_cast<png_byte>(p >> 8);
      row[static_cast<size_t>(x) * 3 + 2] = static_cast<png_byte>(p);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may reach the disk only at the close, so a full disk can show up first in its
  // result.
  return std::fclose(file) == 0;
}

bool SaveFramePng(const std::string& path) {
  return SavePixelsPng(path, core::Framebuffer(), core::kScreenWidth, core::kScreenHeight);
}

}  // namespace headless

using headless::state;

void ExamineDesktop() {
  state.desktopExamined = true;
  headless::LogCall("ExamineDesktop");
}

int DesktopDepth(int desktop) {
  // Desktop 0 is the only one simulated, and its values stay 0 until ExamineDesktop has been
  // called, so a program that skips that call sees an unknown desktop.
  return desktop == 0 && state.desktopExamined ? state.desktopDepth : 0;
}

int DesktopRefreshRate(int desktop) {
  return desktop == 0 && state.desktopExamined ? state.desktopRefresh : 0;
}

int OpenDisplay(int width, int height, int depth, std::u16string_view title, int syncMode,
                int refreshRate) {
  // Logged before the checks, so refused attempts show up in Calls() too, with their arguments.
  headless::LogCall("OpenDisplay(" + std::to_string(width) + "," + std::to_string(height) + "," +
                    std::to_string(depth) + "," + headless::Narrow(title) + "," +
                    std::to_string(syncMode) + "," + std::to_string(refreshRate) + ")");
  // Closes first, so that a refused request leaves no earlier display open.
  core::SetDisplayOpen(false);
  if (state.openDisplayFails || (depth != 16 && depth != 32) || width != core::kScreenWidth ||
      height != core::kScreenHeight)
    return 0;
  core::SetDisplayOpen(true);
  return 1;
}

void CloseDisplay() {
  headless::LogCall("CloseDisplay");
  // Must come before the display is marked closed: releasing the sprites first draws the queued
  // quads, and DrawQueuedQuads discards them once DisplayOpen() is false.
  core::ReleaseAllSprites();
  core::SetDisplayOpen(false);
}

int PresentFrame() {
  // Counts before anything else, so the first call is frame 1, and goes on counting while the
  // display is inactive.
  ++state.frame;
  // The hook runs before the due events, so what it schedules for this very frame is still applied
  // in it.
  if (state.frameHook) state.frameHook(state.frame);
  headless::ApplyDue(state.frame);
  int shown = 0;
  // Tested after the events, so a focus lost in this frame already keeps it from being shown.
  if (IsDisplayActive()) {
    ++state.shown;
    shown = 1;
    core::NoteFrameShown();
  }
  // Time passes whether or not the frame was shown.
  state.ticks += state.msPerFrame;
  return shown;
}

void ReleaseDisplayDevice() { headless::LogCall("ReleaseDisplayDevice"); }

int OpenWindow(int windowId, int x, int y, int width, int height, std::u16string_view title,
               int flags) {
  headless::LogCall("OpenWindow(" + std::to_string(windowId) + "," + std::to_string(x) + "," +
                    std::to_string(y) + "," + std::to_string(width) + "," +
                    std::to_string(height) + "," + headless::Narrow(title) + "," +
                    std::to_string(flags) + ")");
  // Only window 0 is simulated. Position and size go into the log and are not kept.
  if (windowId != 0) return 0;
  state.windowOpen = true;
  state.windowState = (flags & kWindowMinimized) ? kWindowStateMinimized : kWindowNormal;
  return 1;
}

int WaitWindowEvent() {
  headless::LogCall("WaitWindowEvent");
  // Nothing could ever arrive from an empty script, so the wait throws instead of hanging the
  // test.
  if (state.script.empty())
    throw headless::ScriptExhausted("the program waits for a window event; the script has none");
  // Takes the next event whatever its frame: waiting advances neither the frame counter nor the
  // clock, apart from an Advance event. Input taken here while the display is inactive is used up
  // and dropped by Apply.
  headless::Event e = state.script.front();
  state.script.pop_front();
  headless::Apply(e);
  return static_cast<int>(e.kind);
}

int WindowState(int windowId) { return windowId == 0 ? headless::SimulatedWindowState() : kWindowNormal; }

void CloseAllWindows() {
  headless::LogCall("CloseAllWindows");
  state.windowOpen = false;
  state.windowState = kWindowNormal;
}

int InitKeyboard() {
  headless::LogCall("InitKeyboard");
  // A facility set to fail returns before the core is told that the device is ready.
  if (headless::Failing(headless::Facility::Keyboard)) return 0;
  core::SetKeyboardReady(true);
  return 1;
}

int InitMouse() {
  headless::LogCall("InitMouse");
  if (headless::Failing(headless::Facility::Mouse)) return 0;
  core::SetMouseReady(true);
  return 1;
}

int InitSprites() {
  headless::LogCall("InitSprites");
  return headless::Failing(headless::Facility::Sprites) ? 0 : 1;
}

int InitQuads() {
  headless::LogCall("InitQuads");
  return headless::Failing(headless::Facility::Quads) ? 0 : 1;
}

void BackendSetMouseCaptured(bool captured) { state.mouseCaptured = captured; }

// Only records what was asked for, for TextInputOn and TextInputLine to report; the line is stored
// even when on is false.
void BackendSetTextInput(bool on, const core::TextLine& line) {
  state.textInputOn = on;
  state.textInputLine = line;
}

uint32_t GetTickCount() { return headless::Ticks(); }

void ShowMessage(std::u16string_view caption, std::u16string_view text) {
  // The log entry stands in for the message box, so nothing waits for a player to dismiss it.
  headless::LogCall("ShowMessage(" + headless::Narrow(caption) + "," + headless::Narrow(text) + ")");
}

bool PrepareProcess() { return true; }

// Throws instead of ending the process, so the test that runs the program can catch the exit code
// and carry on.
void EndProcess(int code) { throw headless::ProgramEnded{code}; }
