// The entry point of every GoogleTest program. The programs run in parallel in one Wine
// prefix, and the code under test picks fixed temporary file names (the scene window's
// picture file), so each program gets a temp folder of its own before any test runs.
#include <gtest/gtest.h>

#include "tests/support/TestFiles.h"

int main(int argc, char** argv) {
  testing_support::UsePrivateTempFolder();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
