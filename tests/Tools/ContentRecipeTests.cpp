// The game's content made from recipes and drawn grids: each reader builds
// the same bytes every time, and a bad recipe or grid is refused with its
// file, line and field.
#include "Tools/DataBuilder/PatternGrids.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
std::string Joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& l : lines)
        all += l + "\n";
    return all;
}
} // namespace

TEST(PatternGrids, ReadsTilesRandomCellsCommentsAndBlankLines)
{
    PatternGrid grid;
    std::vector<std::string> errors;
    ASSERT_TRUE(ParsePatternGrid("# a comment\n0a?\r\n\nf19  \n", 2, 3, "P.txt", grid, errors)) << Joined(errors);
    EXPECT_EQ((std::vector<int>{0, 10, -1, 15, 1, 9}), grid.cells);
}

TEST(PatternGrids, BadGridsNameTheFileLineAndRow)
{
    struct Case
    {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"000\n00\n", "P.txt:2: row 1 has 2 cells; a row has 3"},
        {"000\n0x0\n", "P.txt:2: row 1, column 1: 'x' is not a tile"},
        {"000\n", "P.txt:1: the grid has 1 rows; it needs 2"},
        {"000\n000\n# more\n000\n", "P.txt:4: more than 2 rows"},
        {"", "P.txt:0: the grid has 0 rows"},
        {"0\t0\n000\n", "P.txt:1: row 0, column 1: 0x09 is not a tile"},
    };
    for (const Case& c : cases)
    {
        PatternGrid grid;
        std::vector<std::string> errors;
        EXPECT_FALSE(ParsePatternGrid(c.text, 2, 3, "P.txt", grid, errors)) << c.text;
        EXPECT_NE(std::string::npos, Joined(errors).find(c.message)) << c.text << "\n" << Joined(errors);
    }
}

TEST(PatternGrids, TheGameGridsMakeTheTablesTheGameAppends)
{
    std::string source;
    std::vector<std::string> errors;
    ASSERT_TRUE(WritePatternTablesSource(VEXEL_CONTENT_DIR, "Content", source, errors)) << Joined(errors);
    for (const char* method : {"Set1Layer1()", "Set2Layer1()", "Set3Layer1()", "LandmarkTiles()"})
        EXPECT_NE(std::string::npos, source.find(std::string("public static int[,] ") + method)) << method;
    std::string again;
    ASSERT_TRUE(WritePatternTablesSource(VEXEL_CONTENT_DIR, "Content", again, errors));
    EXPECT_EQ(source, again);
    // Layer 1 of set 1 keeps the tiles a chunk can read: ground 0-4 or random.
    EXPECT_EQ(std::string::npos, source.find("{ 5")) << "row starting with a shade tile";
}

TEST(PatternGrids, AMissingGridIsNamed)
{
    std::string source;
    std::vector<std::string> errors;
    EXPECT_FALSE(WritePatternTablesSource("/nonexistent", "Content", source, errors));
    EXPECT_NE(std::string::npos, Joined(errors).find("Content/Patterns/Set1.txt: cannot be read"));
}
