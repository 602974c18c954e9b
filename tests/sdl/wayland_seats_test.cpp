// The seats' pointers and tablet tools heard beside another user of the connection, against the
// tests' own compositor: what counts over the watched surface, and that everything the
// compositor made for us goes when the watch stops, with the connection intact.
#include "platform/sdl/sdl_wayland_seats.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>
#include <wayland-client.h>

#include <filesystem>
#include <string_view>

#include "tests/sdl/fake_compositor.h"

namespace {

namespace seats = sdl::wayland_seats;

// The other user of the connection, as SDL is: its own registry, compositor and two surfaces, on
// the connection's default queue.
class WaylandSeats : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    static std::string runtime = [] {
      std::string folder = (std::filesystem::temp_directory_path() / "lumora-seats-XXXXXX");
      return std::string(mkdtemp(folder.data()));
    }();
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  }

  void SetUp() override {
    server_ = std::make_unique<FakeCompositor>();
    // The outputs are asked for on a connection of the watch's own, to WAYLAND_DISPLAY.
    setenv("WAYLAND_DISPLAY", server_->Socket().c_str(), 1);
    display_ = wl_display_connect(server_->Socket().c_str());
    ASSERT_NE(display_, nullptr);
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &kRegistryListener, this);
    ASSERT_GE(wl_display_roundtrip(display_), 0);
    ASSERT_NE(compositor_, nullptr);
    watched_ = wl_compositor_create_surface(compositor_);
    other_ = wl_compositor_create_surface(compositor_);
    ASSERT_GE(wl_display_roundtrip(display_), 0);
  }

  void TearDown() override {
    seats::Stop();
    if (display_ != nullptr) {
      wl_surface_destroy(watched_);
      wl_surface_destroy(other_);
      wl_compositor_destroy(compositor_);
      wl_registry_destroy(registry_);
      wl_display_disconnect(display_);
    }
    server_.reset();
  }

  // What the other user's event handling does: reads what the compositor sent, which puts our
  // objects' events on our queue without running them. Then the watch's handlers run.
  seats::Report Take() {
    EXPECT_GE(wl_display_roundtrip(display_), 0);
    return seats::Take();
  }

  // Takes until the outputs are as `wanted` says (a new output's sizes come only after the
  // watch bound it, in answer to that), for two seconds at most.
  template <typename Wanted>
  std::vector<core::OutputSize> OutputsOnceThey(Wanted wanted) {
    for (int attempt = 0; attempt < 2000; ++attempt) {
      Take();
      if (wanted(seats::Outputs())) break;
      usleep(1000);
    }
    return seats::Outputs();
  }

  // Until the compositor has taken up every request made so far.
  void Settle() { ASSERT_GE(wl_display_roundtrip(display_), 0); }

  void StartWatch() {
    seats::SetSurface(watched_);
    ASSERT_TRUE(seats::Watch(display_));
  }

  static void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                       uint32_t) {
    auto* self = static_cast<WaylandSeats*>(data);
    if (std::string_view(interface) == wl_compositor_interface.name)
      self->compositor_ = static_cast<wl_compositor*>(
          wl_registry_bind(registry, name, &wl_compositor_interface, 4));
  }
  static void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
  static constexpr wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

  std::unique_ptr<FakeCompositor> server_;
  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_compositor* compositor_ = nullptr;
  wl_surface* watched_ = nullptr;  // surface 0 of the compositor
  wl_surface* other_ = nullptr;    // surface 1
};

TEST_F(WaylandSeats, PlacesOverTheWatchedSurfaceCount) {
  StartWatch();
  Settle();
  // The watch made a pointer and got a tablet, a pen and a pad (with its group, ring and strip).
  FakeCompositor::Live live = server_->Objects();
  EXPECT_EQ(live.pointers, 1);
  EXPECT_EQ(live.tools, 1);
  EXPECT_EQ(live.rings, 1);

  server_->PointerEnter(0, 5, 6);
  seats::Report report = Take();
  EXPECT_TRUE(report.entered);
  EXPECT_FALSE(report.moved) << "entering is no move";

  server_->PointerMotion(30.5, 40.25);
  server_->PointerMotion(31.5, 41.25);
  report = Take();
  EXPECT_FALSE(report.entered);
  ASSERT_TRUE(report.moved);
  EXPECT_DOUBLE_EQ(report.x, 31.5) << "the last place counts";
  EXPECT_DOUBLE_EQ(report.y, 41.25);

  report = Take();
  EXPECT_FALSE(report.entered || report.moved) << "each report is told once";

  // Over another surface (the waiting window of a suspension, say), and after leaving.
  server_->PointerEnter(1, 1, 1);
  server_->PointerMotion(50, 60);
  report = Take();
  EXPECT_FALSE(report.entered || report.moved);
  server_->PointerLeave();
  server_->PointerMotion(70, 80);
  EXPECT_FALSE(Take().moved);
}

TEST_F(WaylandSeats, APenInProximityOfTheSurfacePlacesWhereverThePointerIs) {
  StartWatch();
  Settle();
  server_->PointerEnter(1, 1, 1);
  server_->ToolMotion(10, 10);
  EXPECT_FALSE(Take().moved) << "a tool out of proximity";

  server_->ToolProximityIn(0);
  server_->ToolMotion(100.5, 200.75);
  seats::Report report = Take();
  ASSERT_TRUE(report.moved);
  EXPECT_DOUBLE_EQ(report.x, 100.5);
  EXPECT_DOUBLE_EQ(report.y, 200.75);

  server_->ToolProximityIn(1);
  server_->ToolMotion(5, 5);
  EXPECT_FALSE(Take().moved) << "a tool near another surface";

  server_->ToolProximityOut();
  server_->ToolMotion(7, 7);
  EXPECT_FALSE(Take().moved);

  // A tool that goes is destroyed on our side at once.
  server_->ToolRemoved();
  Take();
  Settle();
  EXPECT_EQ(server_->Objects().tools, 0);
}

TEST_F(WaylandSeats, StoppingLeavesNothingOfOursAndTheConnectionWhole) {
  for (int round = 0; round < 3; ++round) {
    StartWatch();
    Settle();
    server_->PointerEnter(0, 1, 1);
    server_->PointerMotion(2, 3);
    // Events the watch never ran go with its queue.
    seats::Stop();
    ASSERT_GE(wl_display_roundtrip(display_), 0);
    const FakeCompositor::Live live = server_->Objects();
    EXPECT_EQ(live.pointers, 0);
    EXPECT_EQ(live.tabletSeats, 0);
    EXPECT_EQ(live.tablets, 0);
    EXPECT_EQ(live.tools, 0);
    EXPECT_EQ(live.pads, 0);
    EXPECT_EQ(live.groups, 0);
    EXPECT_EQ(live.rings, 0);
    EXPECT_EQ(live.strips, 0);
    EXPECT_EQ(wl_display_get_error(display_), 0);
  }
  // After a stop, a new watch hears the pointer again.
  StartWatch();
  Settle();
  server_->PointerEnter(0, 1, 1);
  server_->PointerMotion(9, 8);
  EXPECT_TRUE(Take().moved);
}

TEST_F(WaylandSeats, ASeatThatGoesAwayTakesItsPointerAndTools) {
  StartWatch();
  Settle();
  server_->RemoveSeat();
  Take();
  Settle();
  EXPECT_EQ(server_->Objects().pointers, 0);
  EXPECT_EQ(server_->Objects().pads, 0);
  server_->PointerMotion(1, 2);
  EXPECT_FALSE(Take().moved);
  EXPECT_EQ(wl_display_get_error(display_), 0);
}

TEST_F(WaylandSeats, APointerTheSeatLosesIsReleasedEveryTime) {
  StartWatch();
  Settle();
  for (int round = 0; round < 100; ++round) {
    server_->SetPointerCapability(false);
    Take();
    Settle();
    ASSERT_EQ(server_->Objects().pointers, 0) << "round " << round << ": the pointer lives on";
    server_->SetPointerCapability(true);
    Take();
    Settle();
    ASSERT_EQ(server_->Objects().pointers, 1) << "round " << round;
  }
  EXPECT_EQ(server_->Objects().pointersMade, 101);
  // The pointer of the last round is heard as the first was.
  server_->PointerEnter(0, 1, 1);
  server_->PointerMotion(4, 5);
  const seats::Report report = Take();
  EXPECT_TRUE(report.moved);
  EXPECT_DOUBLE_EQ(report.x, 4);
  EXPECT_EQ(wl_display_get_error(display_), 0);
}

// The outputs are heard for as long as the watch lasts: a scale, a mode or a turn changed while
// the game runs, and an output that comes or goes, count at the next Take, not at the next watch.
TEST_F(WaylandSeats, OutputsAreSeenAsTheyChange) {
  server_->AddOutput(1920, 1080, 1, false);
  StartWatch();
  Settle();
  auto outputs = seats::Outputs();
  ASSERT_EQ(outputs.size(), 1u);
  EXPECT_EQ(outputs[0].pixelWidth, 1920);
  EXPECT_EQ(outputs[0].logicalWidth, 1920);
  EXPECT_DOUBLE_EQ(core::OutputScale(outputs[0]), 1.0);

  server_->ChangeOutput(0, 1920, 1080, 2, false);
  Take();
  outputs = seats::Outputs();
  ASSERT_EQ(outputs.size(), 1u);
  EXPECT_EQ(outputs[0].logicalWidth, 960) << "the new scale, seen while the watch goes on";
  EXPECT_EQ(outputs[0].logicalHeight, 540);
  EXPECT_DOUBLE_EQ(core::OutputScale(outputs[0]), 2.0);
  // SDL 3 counting the window in real pixels, kept out of full screen: the scale is the
  // output's, whatever the window's size.
  EXPECT_DOUBLE_EQ(core::WindowUnitsPerSurfaceUnit(800, 600, 800, 600, 1920, 1080, outputs), 2.0);

  // A handheld's portrait panel, turned a quarter to show landscape.
  server_->AddOutput(1200, 1920, 2, true);
  outputs = OutputsOnceThey(
      [](const auto& now) { return now.size() == 2 && now[1].pixelWidth > 0; });
  ASSERT_EQ(outputs.size(), 2u);
  EXPECT_TRUE(outputs[1].turned);
  EXPECT_EQ(outputs[1].logicalWidth, 960);
  EXPECT_EQ(outputs[1].logicalHeight, 600);
  EXPECT_DOUBLE_EQ(core::WindowUnitsPerSurfaceUnit(1920, 1200, 1920, 1200, 1920, 1200, outputs),
                   2.0);

  server_->RemoveOutput(0);
  Take();
  outputs = seats::Outputs();
  ASSERT_EQ(outputs.size(), 1u);
  EXPECT_EQ(outputs[0].pixelWidth, 1200);
  EXPECT_EQ(wl_display_get_error(display_), 0);

  seats::Stop();
  EXPECT_TRUE(seats::Outputs().empty());
}

TEST_F(WaylandSeats, NothingIsToldWithoutAWatch) {
  server_->PointerEnter(0, 1, 1);
  server_->PointerMotion(2, 3);
  EXPECT_FALSE(Take().moved);
  EXPECT_TRUE(seats::Outputs().empty());
}

}  // namespace
