// The PNG pictures built into the program, in ascending sprite-id order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

struct EmbeddedImage {
  int spriteId;
  const uint8_t* data;
  size_t size;
};

// Every embedded picture, ascending by sprite id.
std::span<const EmbeddedImage> EmbeddedImages();
