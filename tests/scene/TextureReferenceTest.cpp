// The face texture edge chosen from the largest face on the screen draws frames no
// farther from the mipmapped reference than the former bound's did, and nearer wherever
// it chose a smaller edge.
#include "tests/scene/TextureReference.h"

#include <gtest/gtest.h>

namespace {

TEST(TextureEdgeReference, FramesComeNoFartherFromTheReference) {
  const auto cases = texture_reference::MeasureReferenceCases();
  ASSERT_FALSE(cases.empty());
  for (const texture_reference::ReferenceCase& c : cases) {
    const std::string what = c.name + " at " + std::to_string(c.width) + "x" + std::to_string(c.height);
    EXPECT_LE(c.edge, c.formerEdge) << what;
    if (c.edge == c.formerEdge) {
      EXPECT_DOUBLE_EQ(c.now.meanError, c.former.meanError) << what;
      continue;
    }
    EXPECT_LT(c.now.meanError, c.former.meanError) << what;
    EXPECT_GT(c.now.psnr, c.former.psnr) << what;
  }
}

}  // namespace
