// The video drivers SDL may try.
#include "platform/core/video_drivers.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace core {

namespace {

// Written in lower case, because Allowed compares them with names that Lowered has already folded.
constexpr std::string_view kMemoryOnlyDrivers[] = {"offscreen", "dummy", "evdev"};
// Audio drivers that play into a file or into nothing.
constexpr std::string_view kSilentAudioDrivers[] = {"disk", "dummy"};

// SDL compares driver names without regard to case.
std::string Lowered(std::string_view text) {
  std::string lowered(text);
  // tolower is undefined for negative values, so each byte passes through unsigned char first.
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lowered;
}

// Expects a name already lowered. Empty names, such as the one between the commas of
// "x11,,wayland", are refused.
bool Allowed(const std::string& name, bool desktopNamed) {
  if (name.empty()) return false;
  for (std::string_view other : kMemoryOnlyDrivers)
    if (name == other) return false;
  return !(desktopNamed && name == "kmsdrm");
}

std::string Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

void Append(std::string& list, const std::string& name) {
  if (!list.empty()) list += ',';
  list += name;
}

// Lowers only the entries of the list: a name passed in with a capital letter matches nothing.
bool Contains(const std::vector<std::string>& names, std::string_view name) {
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& other) { return Lowered(other) == name; });
}

}  // namespace

std::string ChooseVideoDrivers(const VideoDriverFacts& facts) {
  std::string list;
  // A setting made of blanks alone counts as none given.
  if (!Trimmed(facts.requested).empty()) {
    std::string_view rest = facts.requested;
    for (;;) {
      const auto comma = rest.find(',');
      // At the last name comma is npos, and substr(0, npos) takes all that is left.
      const std::string name = Lowered(Trimmed(rest.substr(0, comma)));
      // In a desktop session with an SDL that has x11, "KMSDRM, X11" gives "x11": the first name
      // is refused, the second is trimmed, lowered and kept.
      if (Allowed(name, facts.desktopNamed) && Contains(facts.available, name)) Append(list, name);
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
    // Without a system desktop, a request that leaves no usable driver ends here with an empty
    // list and no fallback. With one, it falls through to the default order below.
    if (!list.empty() || facts.systemDesktop.empty()) return list;
  }
  if (!facts.systemDesktop.empty() && Contains(facts.available, Lowered(facts.systemDesktop)))
    Append(list, Lowered(facts.systemDesktop));
  if (facts.desktopNamed) {
    const bool waylandFirst = facts.sdl3 && facts.waylandPreferred;
    for (std::string_view name : {waylandFirst ? "wayland" : "x11", waylandFirst ? "x11" : "wayland"})
      if (Contains(facts.available, name)) Append(list, std::string(name));
    return list;
  }
  for (const std::string& available : facts.available) {
    const std::string name = Lowered(available);
    if (Allowed(name, false) && list.find(name) == std::string::npos) Append(list, name);
  }
  return list;
}

std::string ChooseAudioDrivers(const std::vector<std::string>& available, const std::string& requested,
                               const std::string& systemDesktop) {
  if (systemDesktop.empty() || Trimmed(requested).empty()) return {};
  std::string_view rest = requested;
  for (;;) {
    const auto comma = rest.find(',');
    // One name this SDL has is enough to leave the setting alone, even beside unknown ones:
    // "pulseaudio,wasapi" returns an empty list where wasapi is available.
    if (Contains(available, Lowered(Trimmed(rest.substr(0, comma))))) return {};
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  std::string list;
  for (const std::string& driver : available) {
    const std::string name = Lowered(driver);
    const bool silent = std::find(std::begin(kSilentAudioDrivers), std::end(kSilentAudioDrivers), name) !=
                        std::end(kSilentAudioDrivers);
    if (!name.empty() && !silent) Append(list, name);
  }
  return list;
}

}  // namespace core
