#pragma once
#include <string>
#include <vector>

// The game's fixed chunk layouts drawn as text grids (Content/Patterns/):
// one character per cell, rows in order (row 0 first), blank lines and lines
// starting with '#' skipped. A cell is a tile number, 0-9 or a-f (10-15), or
// '?' for a tile chosen at random when the chunk is built (-1).
//
// The grids become the C# tables the game's pattern sources append; the
// game keeps no copy of its own, so a grid edited here is what it plays.

struct PatternGrid
{
    int rows = 0, columns = 0;
    std::vector<int> cells; // row by row
    int At(int row, int column) const { return cells[size_t(row) * size_t(columns) + size_t(column)]; }
};

// Reads a grid that must have exactly `rows` rows of `columns` cells. Each
// problem is one "file:line: message" entry; true when there is none.
bool ParsePatternGrid(const std::string& text, int rows, int columns, const std::string& file, PatternGrid& out,
                      std::vector<std::string>& errors);

// The grids of a content folder's Patterns/ that the game reads, by file:
// "Set1.txt", "Set2.txt", "Set3.txt" (layer 1 of the three pattern sets,
// 80 x 9) and "Landmark.txt" (the jump chunk's landmark, 12 x 3).
struct PatternGridFile
{
    const char* file;
    const char* method; // the C# method that returns a new copy
    int rows, columns;
    const char* what;
};
const std::vector<PatternGridFile>& GamePatternGridFiles();

// The C# source of the tables ("ChunkPatternTables"), from the grids of
// contentDir/Patterns; false with the errors when a grid is missing or bad.
// Files read are appended to dependencies.
bool WritePatternTablesSource(const std::string& contentDir, const std::string& displayDir, std::string& source,
                              std::vector<std::string>& errors, std::vector<std::string>* dependencies = nullptr);
