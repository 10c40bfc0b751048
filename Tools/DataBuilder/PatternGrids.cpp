/*
 * Turns text grids of tile numbers into C# source in which each grid becomes a method returning a
 * fresh int[,]. WritePatternTablesSource walks the fixed list from GamePatternGridFiles, reads
 * each file, has ParsePatternGrid check it against the listed size and prints the cells. Problems
 * from both go into one list owned by the caller, and each function judges its success by whether
 * that list grew, so entries already in it do no harm.
 */
#include "Tools/DataBuilder/PatternGrids.h"
#include "Tools/DataBuilder/ContentImporter.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace
{
// The two negative results differ: -1 is a valid cell (a random tile) and goes into the grid,
// while -2 marks a bad character and is not stored. Uppercase A-F counts as bad.
int CellValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c == '?')
        return -1;
    return -2;
}

// Quotes visible ASCII and gives other bytes as hex, so a tab inside a row shows as 0x09 in the
// message.
std::string Printable(char c)
{
    if (c >= 0x21 && c < 0x7F)
        return std::string("'") + c + "'";
    char code[8];
    std::snprintf(code, sizeof(code), "0x%02X", unsigned(static_cast<unsigned char>(c)));
    return code;
}
} // namespace

bool ParsePatternGrid(const std::string& text, int rows, int columns, const std::string& file, PatternGrid& out,
                      std::vector<std::string>& errors)
{
    const size_t before = errors.size();
    auto error = [&](int line, const std::string& message) { errors.push_back(file + ":" + std::to_string(line) + ": " + message); };
    out = PatternGrid();
    out.rows = rows;
    out.columns = columns;
    // Cells start at 0 and a refused cell or row stays that way, so the grid is fit for use only
    // when the result is true.
    out.cells.assign(size_t(rows) * size_t(columns), 0);
    int row = 0, number = 0;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        if (row == rows)
        {
            error(number, "more than " + std::to_string(rows) + " rows (a grid has exactly " + std::to_string(rows) + ")");
            break;
        }
        if (int(line.size()) != columns)
        {
            error(number, "row " + std::to_string(row) + " has " + std::to_string(line.size()) + " cells; a row has " + std::to_string(columns));
            // A row of the wrong width still counts, so later messages name the right row and the
            // row total stays correct.
            ++row;
            continue;
        }
        for (int column = 0; column < columns; ++column)
        {
            const int value = CellValue(line[size_t(column)]);
            if (value == -2)
                error(number, "row " + std::to_string(row) + ", column " + std::to_string(column) + ": " + Printable(line[size_t(column)])
                                  + " is not a tile (0-9, a-f, or ? for a random one)");
            else
                out.cells[size_t(row) * size_t(columns) + size_t(column)] = value;
        }
        ++row;
    }
    // Too few rows is reported only when nothing else went wrong in this grid.
    if (row < rows && errors.size() == before)
        error(number, "the grid has " + std::to_string(row) + " rows; it needs " + std::to_string(rows));
    return errors.size() == before;
}

const std::vector<PatternGridFile>& GamePatternGridFiles()
{
    static const std::vector<PatternGridFile> files = {
        {"Set1.txt", "Set1Layer1", 80, 9, "ground tiles (layer 1) of chunk pattern set 1"},
        {"Set2.txt", "Set2Layer1", 80, 9, "ground tiles (layer 1) of chunk pattern set 2"},
        {"Set3.txt", "Set3Layer1", 80, 9, "ground tiles (layer 1) of chunk pattern set 3"},
        {"Landmark.txt", "LandmarkTiles", 12, 3, "the jump chunk's landmark tiles"},
    };
    return files;
}

bool WritePatternTablesSource(const std::string& contentDir, const std::string& displayDir, std::string& source,
                              std::vector<std::string>& errors, std::vector<std::string>* dependencies)
{
    const size_t before = errors.size();
    std::ostringstream out;
    out << "// Made by vexel-data from the grids in Content/Patterns: edit those, not this file.\n"
           "public static class ChunkPatternTables\n{\n";
    for (const PatternGridFile& f : GamePatternGridFiles())
    {
        const std::string path = contentDir + "/Patterns/" + f.file;
        const std::string shown = (displayDir.empty() ? contentDir : displayDir) + "/Patterns/" + f.file;
        // Listed before the file is opened, so a grid that cannot be read is a dependency too.
        if (dependencies)
            dependencies->push_back(path);
        if (const std::string kind = DescribeNonRegularFile(path); !kind.empty())
        {
            errors.push_back(shown + ": is " + kind + ", not a file (" + f.what + ")");
            continue;
        }
        std::ifstream in(path, std::ios::binary);
        if (!in)
        {
            errors.push_back(shown + ": cannot be read (" + f.what + ")");
            continue;
        }
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        PatternGrid grid;
        if (!ParsePatternGrid(text, f.rows, f.columns, shown, grid, errors))
            continue;
        // toupper returns an int, so without the char cast the stream would print a number:
        // "ground tiles" must start as "G", not 71.
        out << "    // " << char(std::toupper(f.what[0])) << (f.what + 1) << ": " << f.rows << " rows by " << f.columns
            << " columns, -1 where a tile is chosen at random. A new array each call.\n";
        out << "    public static int[,] " << f.method << "()\n    {\n        return new int[,] {\n";
        for (int r = 0; r < grid.rows; ++r)
        {
            out << "            {";
            // The separator goes before each cell, which gives "{ 0, -1, 10 }" with no trailing
            // comma.
            for (int c = 0; c < grid.columns; ++c)
                out << (c ? ", " : " ") << grid.At(r, c);
            out << " }" << (r + 1 < grid.rows ? "," : "") << "\n";
        }
        out << "        };\n    }\n";
    }
    out << "}\n";
    // Set even when a grid failed and was left out; callers must go by the return value.
    source = out.str();
    return errors.size() == before;
}
