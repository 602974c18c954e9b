// The video drivers SDL may try, from the drivers it has, the player's setting and the session.
#include "platform/core/video_drivers.h"

#include <gtest/gtest.h>

namespace {

using core::VideoDriverFacts;

// As SDL 2.26 and 2.32 list them on Linux, and as SDL 3 (deduplicated) does.
const std::vector<std::string> kSdl2 = {"x11", "wayland", "KMSDRM", "offscreen", "dummy", "evdev"};
// The order of the first two names and the case of kmsdrm differ from kSdl2, yet the expected
// results are lower case for both lists, so the tests also pin that SDL's own spelling is folded.
const std::vector<std::string> kSdl3 = {"wayland", "x11", "kmsdrm", "offscreen", "dummy", "evdev"};

TEST(ChooseVideoDrivers, KeepsSdlsOwnOrderAndNeverAMemoryOnlyDriver) {
  struct Case {
    const char* what;
    // Filled by position: drivers of this SDL, the request, whether a desktop session is named,
    // whether this is SDL 3, whether the compositor has fifo-v1, and the system's desktop driver
    // (empty on Linux). The three flags are adjacent bools, so swapping two still compiles.
    VideoDriverFacts facts;
    // Compared as an exact string: lower case, commas without spaces, order significant; empty
    // when no driver is left.
    const char* drivers;
  };
  // With kSdl3 and no fifo-v1, x11 moves ahead of wayland only when a desktop is named; the
  // console row has the same two SDL 3 flags and keeps wayland first.
  const Case cases[] = {
      {"SDL 2 on a desktop", {kSdl2, "", true, false, false, ""}, "x11,wayland"},
      {"SDL 3, compositor without fifo-v1 (XWayland first)", {kSdl3, "", true, true, false, ""}, "x11,wayland"},
      {"SDL 3, compositor with fifo-v1", {kSdl3, "", true, true, true, ""}, "wayland,x11"},
      {"SDL 2 ignores the compositor's protocols", {kSdl2, "", true, false, true, ""}, "x11,wayland"},
      {"a console: KMSDRM, never offscreen or dummy", {kSdl2, "", false, false, false, ""}, "x11,wayland,kmsdrm"},
      {"SDL 3 on a console", {kSdl3, "", false, true, false, ""}, "wayland,x11,kmsdrm"},
      {"an SDL without Wayland", {{"x11", "dummy"}, "", true, false, false, ""}, "x11"},
      {"an SDL without any screen driver", {{"offscreen", "dummy"}, "", false, false, false, ""}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(core::ChooseVideoDrivers(c.facts), c.drivers) << c.what;
}

// A request replaces SDL's order, and with no system desktop driver given, a request whose names
// are all dropped yields an empty result, not a default.
TEST(ChooseVideoDrivers, ThePlayersChoiceLessWhatWouldRunUnseenOrTakeTheSeatsKeyboards) {
  struct Case {
    const char* what;
    const char* requested;
    bool desktopNamed;
    const char* drivers;
  };
  // " Wayland , X11 " is trimmed and folded to "wayland,x11" although kSdl2 lists x11 first.
  // evdev, offscreen and dummy are in both lists and are still refused when asked for by name.
  const Case cases[] = {
      {"x11", "x11", true, "x11"},
      {"wayland, whatever SDL 3 would prefer", "wayland", true, "wayland"},
      {"a list in the player's order, any case, spaces", " Wayland , X11 ", true, "wayland,x11"},
      {"kmsdrm in a desktop session", "kmsdrm", true, ""},
      {"kmsdrm after x11 in a desktop session", "x11,kmsdrm", true, "x11"},
      {"kmsdrm on a console", "KMSDRM", false, "kmsdrm"},
      {"offscreen", "offscreen", true, ""},
      {"dummy on a console", "dummy", false, ""},
      {"evdev", "evdev", false, ""},
      {"a driver this SDL lacks", "no-such-driver", true, ""},
      {"a driver this SDL lacks before one it has", "no-such-driver,x11", true, "x11"},
      {"only commas", ",,", true, ""},
  };
  for (const Case& c : cases) {
    // Pointers rather than copies, because the address tells below which list is in use and so
    // sets the SDL 3 flag. Each row must hold for both lists.
    for (const auto* available : {&kSdl2, &kSdl3}) {
      const VideoDriverFacts facts{*available, c.requested, c.desktopNamed, available == &kSdl3, true, ""};
      EXPECT_EQ(core::ChooseVideoDrivers(facts), c.drivers) << c.what;
    }
  }
}

TEST(ChooseVideoDrivers, WindowsDesktopFirstAndLinuxSettingsThatReachThroughWineIgnored) {
  const std::vector<std::string> windowsSdl = {"windows", "offscreen", "dummy"};
  struct Case {
    const char* what;
    const char* requested;
    bool desktopNamed;  // Wine passes a Linux session's DISPLAY on, or not
    const char* drivers;
  };
  // In "x11,windows" the name this SDL lacks is dropped and windows remains. "dummy" is in the
  // list but is refused, so nothing remains and the system's desktop driver steps in.
  const Case cases[] = {
      {"nothing asked", "", true, "windows"},
      {"nothing asked, no DISPLAY", "", false, "windows"},
      {"a Linux session's x11", "x11", true, "windows"},
      {"a Linux list", "wayland,x11", false, "windows"},
      {"windows asked, any case", "Windows", true, "windows"},
      {"only a memory-only driver", "dummy", true, "windows"},
      {"a foreign name before windows", "x11,windows", true, "windows"},
  };
  for (const Case& c : cases) {
    const VideoDriverFacts facts{windowsSdl, c.requested, c.desktopNamed, false, false, "windows"};
    EXPECT_EQ(core::ChooseVideoDrivers(facts), c.drivers) << c.what;
  }
  // On Linux, where a display server may or may not run, a list that leaves nothing still
  // leaves nothing, so that the game reports the display it cannot open.
  const VideoDriverFacts linux{kSdl2, "no-such-driver", true, false, false, ""};
  EXPECT_EQ(core::ChooseVideoDrivers(linux), "");
}

TEST(ChooseAudioDrivers, ALinuxSettingReachingTheWindowsProgramIsPutAside) {
  const std::vector<std::string> windowsSdl = {"wasapi", "directsound", "winmm", "disk", "dummy"};
  struct Case {
    const char* what;
    const char* requested;
    const char* systemDesktop;
    // Empty means the setting is left as it is, unlike the video tests, where it means no driver;
    // anything else is the list to use in its place.
    const char* drivers;
  };
  // One known name is enough to keep the whole setting, as in "pulseaudio,winmm". When none is
  // known, the replacement is this SDL's list in its own order without disk and dummy, though disk
  // is accepted when asked for.
  const Case cases[] = {
      {"nothing asked", "", "windows", ""},
      {"a Linux session's pulseaudio", "pulseaudio", "windows", "wasapi,directsound,winmm"},
      {"a Linux list", "pipewire, alsa", "windows", "wasapi,directsound,winmm"},
      {"a driver of this SDL, any case", "DirectSound", "windows", ""},
      {"the disk driver the tests ask for", "disk", "windows", ""},
      {"a foreign name before one of this SDL's", "pulseaudio,winmm", "windows", ""},
      {"on Linux the player's setting is SDL's to read", "no-such-driver", "", ""},
  };
  // The Linux row gets windowsSdl too, so its empty result comes from the empty systemDesktop and
  // not from the driver list.
  for (const Case& c : cases)
    EXPECT_EQ(core::ChooseAudioDrivers(windowsSdl, c.requested, c.systemDesktop), c.drivers) << c.what;
}

}  // namespace
