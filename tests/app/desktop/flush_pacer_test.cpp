#include "app/desktop/flush_pacer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pitlane::app {
namespace {

struct PacerCase {
  std::string name;
  std::uint64_t every;
  std::vector<std::uint64_t> draws;  // triangles of each draw, in order
  std::vector<bool> flush_before;    // whether the pacer asks for a flush before each
};

class FlushPacerCases : public ::testing::TestWithParam<PacerCase> {};

TEST_P(FlushPacerCases, FlushesBeforeTheFirstDrawPastTheMark) {
  const PacerCase& c = GetParam();
  ASSERT_EQ(c.draws.size(), c.flush_before.size());
  FlushPacer pacer(c.every);
  for (std::size_t i = 0; i < c.draws.size(); ++i) {
    EXPECT_EQ(pacer.before_draw(c.draws[i]), c.flush_before[i]) << "draw " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Draws, FlushPacerCases,
    ::testing::Values(PacerCase{"NeverWhenOff", 0, {5000, 5000, 100000, 1}, {false, false, false, false}},
                      // The draw that reaches the mark is not flushed on its own: the next one is.
                      PacerCase{"ExactlyAtTheMark", 1000, {400, 600, 10, 990, 1}, {false, false, true, false, true}},
                      PacerCase{"JustBelowTheMark", 1000, {400, 599, 1, 5}, {false, false, false, true}},
                      // One draw larger than the mark: one flush after it, not one per thousand.
                      PacerCase{"OneHugeDraw", 1000, {50, 25000, 10, 10}, {false, false, true, false}},
                      PacerCase{"EmptyDrawsCountNothing", 100, {0, 0, 0, 100, 0}, {false, false, false, false, true}},
                      PacerCase{"FirstDrawNeverFlushes", 1, {1, 1, 1}, {false, true, true}}),
    [](const ::testing::TestParamInfo<PacerCase>& param) { return param.param.name; });

// A switch of render target flushes the driver too: the count starts again from it.
TEST(FlushPacerTest, AFlushFromElsewhereStartsTheCountAgain) {
  FlushPacer pacer(1000);
  EXPECT_FALSE(pacer.before_draw(900));
  EXPECT_EQ(pacer.pending(), 900u);
  pacer.flushed();
  EXPECT_EQ(pacer.pending(), 0u);
  EXPECT_FALSE(pacer.before_draw(900));
  EXPECT_FALSE(pacer.before_draw(100));  // 1900 since the start, 1000 since the flush
  EXPECT_TRUE(pacer.before_draw(50));
  EXPECT_EQ(pacer.pending(), 50u);
  EXPECT_EQ(pacer.every(), 1000u);
}

struct RendererCase {
  std::string name;
  std::string renderer;
  bool software;
};

class FlushPacerRenderers : public ::testing::TestWithParam<RendererCase> {};

// Only a software rasterizer gets flushes of its own; a GPU, a tiling one above all, does not.
TEST_P(FlushPacerRenderers, FlushesOnlyForSoftwareRasterizers) {
  const RendererCase& c = GetParam();
  EXPECT_EQ(FlushPacer::every_for(c.renderer), c.software ? FlushPacer::kSoftwareEvery : 0u) << c.renderer;
}

INSTANTIATE_TEST_SUITE_P(
    Names, FlushPacerRenderers,
    ::testing::Values(
        RendererCase{"AngleOnLlvmpipe", "ANGLE (Mesa/X.org, llvmpipe (LLVM 15.0.6 256 bits), OpenGL ES 3.2)", true},
        RendererCase{"DesktopLlvmpipe", "llvmpipe (LLVM 15.0.6, 256 bits)", true},
        RendererCase{"Softpipe", "softpipe", true},
        RendererCase{"SwiftShaderAnyCase",
                     "ANGLE (Google, Vulkan 1.3.0 (SWIFTSHADER Device (Subzero) (0x0000C0DE)), SwiftShader driver)",
                     true},
        RendererCase{"WindowsBasicRenderDriver", "ANGLE (Microsoft, Microsoft Basic Render Driver Direct3D11)", true},
        RendererCase{"PhoneGpu", "Adreno (TM) 640", false}, RendererCase{"MaliGpu", "Mali-G78", false},
        RendererCase{"DesktopGpu", "ANGLE (NVIDIA, NVIDIA GeForce RTX 3060 Direct3D11 vs_5_0 ps_5_0)", false},
        RendererCase{"MaskedName", "WebKit WebGL", false}, RendererCase{"Unknown", "", false}),
    [](const ::testing::TestParamInfo<RendererCase>& param) { return param.param.name; });

}  // namespace
}  // namespace pitlane::app
