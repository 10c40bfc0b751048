// The player draws the showcase level headless; its frame-120 picture must
// equal the reviewed golden image pixel for pixel.
#include "tests/Support/PngCompare.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

TEST(ShowcaseGolden, Frame120MatchesTheGoldenImage)
{
    const fs::path out = fs::path(VEXEL_TEST_OUTPUT_DIR);
    fs::create_directories(out);
    const fs::path actual = out / "showcase_actual.png";
    const fs::path difference = out / "showcase_difference.png";
    // Pictures left by an earlier run go first, so the existence check after the run proves that
    // this run wrote the screenshot.
    fs::remove(actual);
    fs::remove(difference);

    // The player's preferences go to a data home of the test's own.
    const fs::path home = out / "data-home";
    fs::remove_all(home);
    fs::create_directories(home);
    // The shell enters the output directory first, so player_output.txt lands there. 120 steps of
    // 0.016666667 s make two seconds of game time whatever the machine's speed, and the vector
    // width is pinned for llvmpipe so that the CPU's own width does not affect the pixels.
    const std::string command = std::string("cd \"") + out.string() + "\" && LP_NATIVE_VECTOR_WIDTH=128 XDG_DATA_HOME=\"" + home.string() +
                                "\" \"" + VEXEL_PLAYER +
                                "\" --headless --data \"" + VEXEL_DATA_DIR +
                                "\" --fixed-step 0.016666667 --frames 120 --size 480x320 --screenshot \"" + actual.string() +
                                "\" > player_output.txt 2>&1";
    ASSERT_EQ(0, std::system(command.c_str())) << "see " << (out / "player_output.txt");
    ASSERT_TRUE(fs::exists(actual));

    ASSERT_TRUE(fs::exists(VEXEL_SHOWCASE_GOLDEN)) << "no golden image at " << VEXEL_SHOWCASE_GOLDEN;
    const std::string result = png_compare::ComparePictures(actual.string(), VEXEL_SHOWCASE_GOLDEN, difference.string());
    ASSERT_TRUE(result.empty()) << "the showcase frame differs from " << VEXEL_SHOWCASE_GOLDEN << ": " << result << ": see "
                                << actual << " and " << difference;
    // Reached on a match alone, since a failed ASSERT returns earlier; after a mismatch the
    // picture stays on disk for the message to point at.
    fs::remove(actual);
}
