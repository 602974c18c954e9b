// Whether a display server answers, for environments with and without one: a Wayland socket
// that listens (found by its name, the default name or a path), one that is missing, an X
// display number nobody serves, and a connection handed over in WAYLAND_SOCKET.
#include "platform/sdl/sdl_display_server.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

// The variables the answer depends on; an empty optional is unset.
struct Environment {
  std::optional<std::string> display;
  std::optional<std::string> waylandDisplay;
  std::optional<std::string> runtimeDir;
  std::optional<std::string> waylandSocket;
};

void Put(const char* name, const std::optional<std::string>& value) {
  if (value)
    setenv(name, value->c_str(), 1);
  else
    unsetenv(name);
}

void Apply(const Environment& environment) {
  Put("DISPLAY", environment.display);
  Put("WAYLAND_DISPLAY", environment.waylandDisplay);
  Put("XDG_RUNTIME_DIR", environment.runtimeDir);
  Put("WAYLAND_SOCKET", environment.waylandSocket);
}

// A display number that no X server on this machine has taken.
std::string AbsentXDisplay() {
  int number = 600;
  while (fs::exists("/tmp/.X11-unix/X" + std::to_string(number)) ||
         fs::exists("/tmp/.X" + std::to_string(number) + "-lock"))
    ++number;
  return ":" + std::to_string(number);
}

class DisplayServerTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/lumora-display-server.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    runtimeDir_ = pattern;
    emptyDir_ = runtimeDir_ / "empty";
    fs::create_directory(emptyDir_);
    // A socket that accepts connections, as a compositor's does: libwayland's connection is
    // made without a word exchanged.
    listener_ = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener_, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (runtimeDir_ / "wayland-0").string();
    ASSERT_LT(path.size(), sizeof(address.sun_path));
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(listener_, 8), 0);
  }

  void TearDown() override {
    if (listener_ >= 0) close(listener_);
    fs::remove_all(runtimeDir_);
  }

  fs::path runtimeDir_;
  fs::path emptyDir_;
  int listener_ = -1;
};

TEST_F(DisplayServerTest, AnswersOnlyWhereAServerListens) {
  const std::string runtime = runtimeDir_.string();
  const std::string empty = emptyDir_.string();
  const std::string socketPath = (runtimeDir_ / "wayland-0").string();
  struct Case {
    const char* name;
    Environment environment;
    bool answers;
  };
  const Case cases[] = {
      {"nothing named, no socket in the runtime folder", {{}, {}, empty, {}}, false},
      {"an X display nobody serves", {AbsentXDisplay(), {}, empty, {}}, false},
      {"a Wayland name with no socket", {{}, "wayland-9", runtime, {}}, false},
      {"a Wayland name without a runtime folder", {{}, "wayland-0", {}, {}}, false},
      {"the default Wayland name, listening", {{}, {}, runtime, {}}, true},
      {"a Wayland name, listening", {{}, "wayland-0", runtime, {}}, true},
      {"a Wayland path, listening, no runtime folder", {{}, socketPath, {}, {}}, true},
      {"an X display nobody serves beside a listening compositor",
       {AbsentXDisplay(), "wayland-0", runtime, {}},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Apply(c.environment);
    testing::internal::CaptureStderr();
    EXPECT_EQ(sdl::DisplayServerAnswers(), c.answers);
    // libwayland's complaint about a missing runtime folder is not added to the game's output.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
}

// A connection handed over by the session counts as answering and is left for SDL to take.
TEST_F(DisplayServerTest, HandedOverConnectionIsLeftInPlace) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  const std::string fd = std::to_string(pair[0]);
  Apply({{}, {}, emptyDir_.string(), fd});
  EXPECT_TRUE(sdl::DisplayServerAnswers());
  const char* still = std::getenv("WAYLAND_SOCKET");
  ASSERT_NE(still, nullptr);
  EXPECT_EQ(std::string(still), fd);
  EXPECT_NE(fcntl(pair[0], F_GETFD), -1) << "the handed-over socket was closed";
  close(pair[0]);
  close(pair[1]);
}

}  // namespace
