// The framebuffer in memory the backend lends (a window surface of the same layout): the picture
// moves over both ways and drawing lands in the lent memory while it is in use.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/display_state.h"
#include "platform/display.h"

namespace {

constexpr size_t kPixels = static_cast<size_t>(core::kScreenWidth) * core::kScreenHeight;

TEST(FramebufferMemory, PictureMovesOverAndDrawingLandsInLentMemory) {
  core::SetDisplayOpen(true);
  core::Framebuffer()[0] = 0x123456;
  core::Framebuffer()[kPixels - 1] = 0x654321;

  std::vector<uint32_t> lent(kPixels, 0xDEADBEEF);
  core::UseFramebufferMemory(lent.data());
  EXPECT_EQ(core::Framebuffer(), lent.data());
  EXPECT_EQ(lent[0], 0x123456u);
  EXPECT_EQ(lent[kPixels - 1], 0x654321u);
  EXPECT_EQ(lent[1], 0u);

  ClearDisplay(0x0000FF);  // red, as an Rgb value
  EXPECT_EQ(core::Framebuffer()[7], 0xFF0000u);
  EXPECT_EQ(lent[7], 0xFF0000u);

  // A second lent block (a replaced surface) takes the picture from the first.
  std::vector<uint32_t> replaced(kPixels, 0);
  core::UseFramebufferMemory(replaced.data());
  EXPECT_EQ(replaced, lent);

  core::UseFramebufferMemory(nullptr);
  ASSERT_NE(core::Framebuffer(), replaced.data());
  const std::vector<uint32_t> own(core::Framebuffer(), core::Framebuffer() + kPixels);
  EXPECT_EQ(own, replaced);
  // Drawing no longer touches the memory that was handed back.
  ClearDisplay(0);
  EXPECT_EQ(core::Framebuffer()[7], 0u);
  EXPECT_EQ(replaced[7], 0xFF0000u);
  core::SetDisplayOpen(false);
}

}  // namespace
