/*
 * Reads a font drawn as text and lays its glyphs out on one RGBA sheet with a text description of
 * where each glyph sits. ImportPixelFontSheet checks the import settings, loads the file, passes
 * it through ParsePixelFont and only then calls BuildPixelFontSheet. The builder does no checks of
 * its own: it relies on the parser's promise that each glyph holds exactly height times width ink
 * cells. Parse errors are gathered in a list first and then reported against the "glyphs" setting.
 */
#include "Tools/DataBuilder/PixelFont.h"
#include "Tools/DataBuilder/ContentImporter.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace
{
std::string GlyphName(int code)
{
    if (code == ' ')
        return "space";
    return std::string("'") + char(code) + "'";
}

// Reads the key as one word, then a number, and refuses anything after it: "height 9.5" fails
// because ".5" is left over. The number is read as long long so that a value too big for int still
// gets the range message. On failure the setting keeps its old value.
bool ReadSetting(const std::string& line, const char* key, int min, int max, int& value, std::string& error)
{
    std::istringstream in(line);
    std::string word, rest;
    long long v = 0;
    in >> word;
    if (!(in >> v) || (in >> rest))
    {
        error = std::string("\"") + key + "\" takes one whole number";
        return false;
    }
    if (v < min || v > max)
    {
        error = std::string("\"") + key + "\" must lie from " + std::to_string(min) + " to " + std::to_string(max);
        return false;
    }
    value = int(v);
    return true;
}
} // namespace

bool ParsePixelFont(const std::string& text, const std::string& file, PixelFont& out, std::vector<std::string>& errors)
{
    const size_t before = errors.size();
    auto error = [&](int line, const std::string& message) { errors.push_back(file + ":" + std::to_string(line) + ": " + message); };
    out = PixelFont();
    bool haveHeight = false, haveBaseline = false;
    std::map<int, int> drawnAt; // code -> line
    // A map keeps the glyphs in code order, and its elements do not move on insertion, so the
    // pointer to the current glyph stays valid.
    std::map<int, PixelFont::Glyph> glyphs;
    PixelFont::Glyph* current = nullptr;
    int currentLine = 0, rows = 0;
    // Closes the open glyph, if there is one, and reports a wrong row count at its "glyph" line.
    // Called at a blank line, at the next glyph and at the end of the text, so the last glyph
    // needs no blank line after it.
    auto finish = [&](int line) {
        if (current != nullptr && rows != out.height)
            error(currentLine, "glyph " + GlyphName(current->code) + " has " + std::to_string(rows) + " rows; the font's height is " + std::to_string(out.height));
        (void)line;
        current = nullptr;
    };
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line))
    {
        ++number;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        // Comments use "//" because '#' is ink. They are skipped before the blank-line test, so a
        // comment between two rows does not end the glyph.
        if (line.rfind("//", 0) == 0)
            continue;
        if (line.empty())
        {
            finish(number);
            continue;
        }
        if (line.rfind("glyph ", 0) == 0)
        {
            finish(number);
            // Rows are counted against the height as they are read, so it has to be known by now.
            // Parsing stops here instead of reporting every glyph that follows.
            if (!haveHeight || !haveBaseline)
            {
                error(number, "\"height\" and \"baseline\" come before the first glyph");
                return false;
            }
            const std::string name = line.substr(6);
            int code = -1;
            // Trailing blanks are already trimmed, so a space character could not be seen here and
            // needs its own word.
            if (name == "space")
                code = ' ';
            else if (name.size() == 1 && name[0] > 32 && name[0] < 127)
                code = name[0];
            if (code < 0)
            {
                error(number, "\"" + name + "\" is not a printable ASCII character (or \"space\")");
                continue;
            }
            if (drawnAt.count(code))
            {
                error(number, "glyph " + GlyphName(code) + " is drawn twice (first at line " + std::to_string(drawnAt[code]) + ")");
                continue;
            }
            drawnAt[code] = number;
            current = &glyphs[code];
            current->code = code;
            currentLine = number;
            rows = 0;
            continue;
        }
        if (current == nullptr)
        {
            // A known setting with a refused value matches no later test and falls through with
            // its message filled in; before the first glyph the last branch then shows that reason
            // instead of calling the line unknown.
            std::string message;
            if (line.rfind("height", 0) == 0 && ReadSetting(line, "height", 1, 32, out.height, message))
                haveHeight = true;
            else if (line.rfind("baseline", 0) == 0 && ReadSetting(line, "baseline", 0, 32, out.baseline, message))
                haveBaseline = true;
            else if (line.rfind("spacing", 0) == 0 && ReadSetting(line, "spacing", 0, 8, out.spacing, message))
                ;
            else if (line.rfind("linegap", 0) == 0 && ReadSetting(line, "linegap", 0, 32, out.lineGap, message))
                ;
            else if (!glyphs.empty())
                error(number, "a row outside a glyph (rows follow a \"glyph\" line without a blank line between)");
            else
                error(number, message.empty() ? "\"" + line + "\" is no setting (height, baseline, spacing, linegap) or glyph" : message);
            continue;
        }
        const std::string glyph = "glyph " + GlyphName(current->code);
        // The first row fixes the glyph's width. It is at least 1, since an empty line would have
        // ended the glyph.
        if (rows == 0)
        {
            if (line.size() > 32)
            {
                error(number, glyph + ": a row is at most 32 wide");
                current = nullptr;
                continue;
            }
            current->width = int(line.size());
        }
        else if (int(line.size()) != current->width)
            error(number, glyph + ": row " + std::to_string(rows) + " is " + std::to_string(line.size()) + " wide; its first row is " +
                              std::to_string(current->width));
        if (rows == out.height)
        {
            error(number, glyph + ": more rows than the font's height " + std::to_string(out.height));
            // With the glyph dropped, finish does not report its row count a second time.
            current = nullptr;
            continue;
        }
        for (size_t k = 0; k < line.size() && int(k) < current->width; ++k)
        {
            if (line[k] != '#' && line[k] != '.')
                error(number, glyph + ": row " + std::to_string(rows) + ", column " + std::to_string(k) + ": '" + line[k] +
                                  "' is neither ink '#' nor paper '.'");
        }
        std::string row = line;
        // Padding or cutting the row to the glyph's width keeps the ink a true grid even after a
        // width error, so checking can go on.
        row.resize(size_t(current->width), '.');
        for (char c : row)
            current->ink.push_back(c == '#' ? 1 : 0);
        ++rows;
    }
    finish(number);
    // A baseline equal to the height is allowed: the glyphs then stand on their lowest row.
    if (haveBaseline && out.baseline > out.height)
        error(1, "the baseline lies below the glyphs' height");
    if (!haveHeight || !haveBaseline)
        error(number, "the font sets no \"height\" and \"baseline\"");
    std::string missing;
    for (int code = 32; code < 127; ++code)
        if (!glyphs.count(code))
            missing += (missing.empty() ? "" : ", ") + GlyphName(code);
    // Missing characters are listed only when all else is right, since one bad "glyph" line would
    // also make its character look undrawn.
    if (!missing.empty() && errors.size() == before)
        error(number, "glyphs not drawn: " + missing);
    if (errors.size() != before)
        return false;
    for (auto& g : glyphs)
        out.glyphs.push_back(std::move(g.second));
    return true;
}

void BuildPixelFontSheet(const PixelFont& font, int scale, const std::string& face, RecipeImage& sheet, std::string& description)
{
    // Each cell is one pixel taller than its glyph, the clear gutter below it; the layout adds the
    // same to the right.
    const int cellHeight = font.height * scale + 1;
    int width = 64;
    // A sheet wide enough for about twelve rows of glyphs.
    int inkWidth = 0;
    for (const PixelFont::Glyph& g : font.glyphs)
        inkWidth += g.width * scale + 1;
    // Doubles the width until its square covers twice the cells' area. With 95 glyphs 5 wide,
    // height 9 and scale 2, the cells take 1045 by 19 pixels, twice that is 39710, and the width
    // goes 64, 128, 256.
    while (width * width < inkWidth * cellHeight * 2 && width < 4096)
        width *= 2;
    struct Place
    {
        int x, y;
    };
    std::vector<Place> places;
    // Starting at 1 leaves a clear row and column along the sheet's top and left edges.
    int x = 1, y = 1;
    for (const PixelFont::Glyph& g : font.glyphs)
    {
        const int w = g.width * scale;
        // The extra 1 keeps a clear column at the right edge. In the example above a glyph takes
        // 11 pixels, so 23 fit in a row of 256 and 95 need five rows.
        if (x + w + 1 > width)
        {
            x = 1;
            y += cellHeight;
        }
        places.push_back({x, y});
        x += w + 1;
    }
    int height = 16;
    // The last row starts at y = 77 in that example and ends with its gutter at 96, so the height
    // becomes 128.
    while (height < y + cellHeight)
        height *= 2;
    sheet.width = width;
    sheet.height = height;
    // White paper that is clear: filtering at a glyph's edge only fades it.
    sheet.rgba.assign(size_t(width) * height * 4, 255);
    for (size_t i = 3; i < sheet.rgba.size(); i += 4)
        sheet.rgba[i] = 0;
    std::ostringstream out;
    out << "info face=\"" << face << "\" size=" << font.height * scale << "\n";
    // Every measure is in sheet pixels, so the font's own units are multiplied by the scale:
    // height 9, line gap 2 and scale 2 give a lineHeight of 22.
    out << "common lineHeight=" << (font.height + font.lineGap) * scale << " base=" << font.baseline * scale << " scaleW=" << width
        << " scaleH=" << height << " pages=1\n";
    out << "chars count=" << font.glyphs.size() << "\n";
    for (size_t i = 0; i < font.glyphs.size(); ++i)
    {
        const PixelFont::Glyph& g = font.glyphs[i];
        for (int r = 0; r < font.height * scale; ++r)
            for (int c = 0; c < g.width * scale; ++c)
            {
                uint8_t* p = sheet.rgba.data() + (size_t(places[i].y + r) * size_t(width) + size_t(places[i].x + c)) * 4;
                // Only alpha is written; the colour stays white. Dividing by the scale repeats
                // each ink cell as a block, so at scale 2 pixel rows 0 and 1 both read ink row 0.
                p[3] = g.ink[size_t(r / scale) * size_t(g.width) + size_t(c / scale)] ? 255 : 0;
            }
        // The advance includes the spacing but the width does not: a glyph 5 wide with spacing 1
        // at scale 2 is 10 wide and advances 12.
        out << "char id=" << g.code << " x=" << places[i].x << " y=" << places[i].y << " width=" << g.width * scale
            << " height=" << font.height * scale << " xoffset=0 yoffset=0 xadvance=" << (g.width + font.spacing) * scale << "\n";
    }
    out << "kernings count=0\n";
    description = out.str();
}

bool ImportPixelFontSheet(ContentImportContext& context, RecipeImage& sheet, std::string& description)
{
    const TextValue* glyphs = context.Setting("glyphs");
    const TextValue* scale = context.Setting("scale");
    const TextValue* face = context.Setting("face");
    if (glyphs == nullptr || glyphs->kind != TextValue::kString || glyphs->text.empty())
    {
        context.Error("\"glyphs\" must name the glyph grids' file");
        return false;
    }
    if (scale == nullptr || scale->kind != TextValue::kUnsigned || scale->unsignedInteger < 1 || scale->unsignedInteger > 8)
    {
        // Points at the bad value when there is one, otherwise at the settings that lack it.
        context.Error(scale ? *scale : context.GetSettings(), "\"scale\" must be a whole number from 1 to 8");
        return false;
    }
    if (face != nullptr && face->kind != TextValue::kString)
    {
        context.Error(*face, "\"face\" must be a name");
        return false;
    }
    std::ifstream in(context.SourcePath(glyphs->text), std::ios::binary);
    if (!in)
    {
        context.Error(*glyphs, "cannot read \"" + glyphs->text + "\"");
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    PixelFont font;
    std::vector<std::string> errors;
    if (!ParsePixelFont(text, glyphs->text, font, errors))
    {
        // Each entry already carries its file and line in the glyph text; the import setting only
        // adds where that file was named.
        for (const std::string& e : errors)
            context.Error(*glyphs, e);
        return false;
    }
    std::string name = face ? face->text : glyphs->text;
    if (!face)
    {
        // The folder goes first, so a dot in a folder's name cannot cut the name short.
        // "Fonts/Small.txt" becomes "Small".
        const size_t slash = name.find_last_of('/');
        if (slash != std::string::npos)
            name = name.substr(slash + 1);
        const size_t dot = name.find_last_of('.');
        if (dot != std::string::npos)
            name = name.substr(0, dot);
    }
    BuildPixelFontSheet(font, int(scale->unsignedInteger), name, sheet, description);
    return true;
}
