// No pictures are built in yet.
#include "assets/embedded_images.h"

std::span<const EmbeddedImage> EmbeddedImages() { return {}; }
