// The skin image cache lives as long as the process; the screen tests release it when
// they end, so the leak check sees every surface that is still held as a leak.
#include <gtest/gtest.h>

#include "ui/sdl/CairoPainter.h"

namespace {

class ReleaseImageCache : public ::testing::Environment {
  public:
    void TearDown() override { zmt::ui::ClearSkinImageCache(); }
};

const auto* const kReleaseImageCache = ::testing::AddGlobalTestEnvironment(new ReleaseImageCache);

}  // namespace
