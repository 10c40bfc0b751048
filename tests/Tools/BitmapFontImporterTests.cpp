// The GUI kit's bitmap fonts as the data builder makes them: a bake's
// description places every glyph exactly on its atlas pixels, and a
// hand-made description that the kit's reader would take wrongly is refused
// with its file and line.
#include "Tools/DataBuilder/BitmapFontImporter.h"
#include "Tools/DataBuilder/ContentBuilder.h"
#include "Tools/DataBuilder/FontImporter.h"
#include "Runtime/Utilities/File.h"
#include "tests/Support/EngineClasses.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
    // A glyph's rectangle in whole sheet pixels: x and y are its top left corner with y growing
    // downwards, and the right and bottom edges, x + w and y + h, are not part of it.
    struct DescribedGlyph
    {
        int x, y, w, h;
    };

    // The char lines of a description, by character.
    std::map<int, DescribedGlyph> CharLines(const std::string& text)
    {
        // Keyed by character, so two char lines for one character would collapse into one entry;
        // the size comparison in the rectangle test depends on that to notice a repeated line.
        std::map<int, DescribedGlyph> glyphs;
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line))
        {
            int id, x, y, w, h;
            // sscanf gives the number of values it converted, so 5 means the whole rectangle was
            // read. Other lines, such as "chars count=2" or a kerning line, differ from the
            // literal text before the first number and give 0.
            if (std::sscanf(line.c_str(), "char id=%d x=%d y=%d width=%d height=%d", &id, &x, &y, &w, &h) == 5)
                glyphs[id] = {x, y, w, h};
        }
        return glyphs;
    }

    // Ends each message with a line break, so a test can search all of them at once and print the
    // same text when the search fails.
    std::string Joined(const std::vector<std::string>& lines)
    {
        std::string all;
        for (const std::string& l : lines)
            all += l + "\n";
        return all;
    }
}

TEST(BitmapFontImporter, ACutOffFontFileIsRefused)
{
    // The file opens at every one of these lengths; its glyphs fail or come
    // out empty, which would bake a font of blanks.
    std::string bytes;
    ASSERT_TRUE(ReadStringFromFile(&bytes, VEXEL_DEJAVU_SANS_PATH));
    // The process ID keeps test processes that run at the same time from cutting each other's
    // file.
    const std::string path = "/tmp/vexel-cut-font-" + std::to_string(getpid()) + ".ttf";
    // Counts the cuts that got past opening the file. Without it the loop could pass on files that
    // were never opened, and the damage check would go untested.
    int opened = 0;
    for (double fraction : { 0.1, 0.3, 0.5, 0.8, 0.95 })
    {
        SCOPED_TRACE(fraction);
        // The product is rounded down to whole bytes: a file of 1001 bytes cut at 0.5 keeps the
        // first 500.
        const std::string cut = bytes.substr(0, size_t(double(bytes.size()) * fraction));
        ASSERT_TRUE(WriteBytesToFile(cut.data(), int(cut.size()), path));
        FontBake bake;
        std::string error;
        EXPECT_FALSE(BakeFont(path, 20, bake, error));
        // Two refusals are accepted: the file cannot be read at all, or it opens and is then found
        // damaged. Anything but the first text has to be the second.
        if (error != "cannot read the font file")
        {
            ++opened;
            EXPECT_NE(std::string::npos, error.find("the font file is damaged or cut short")) << error;
        }
    }
    EXPECT_GT(opened, 0);
    std::remove(path.c_str());
}

// Checks the description against the bake it was written from, by giving each texel of the sheet
// to the glyph that claims it. No texel may have two owners, and no inked texel may have none.
TEST(BitmapFontImporter, EveryGlyphRectangleCoversExactlyItsAtlasPixels)
{
    FontBake bake;
    std::string error;
    ASSERT_TRUE(BakeFont(VEXEL_DEJAVU_SANS_PATH, 20, bake, error)) << error;
    const std::string text = WriteBitmapFontDescription(bake, "DejaVuSans");
    // The line height is written as a whole number, so the expected text drops the fraction of the
    // baked spacing in the same way.
    EXPECT_NE(std::string::npos, text.find("common lineHeight=" + std::to_string(int(bake.lineSpacing))));
    EXPECT_NE(std::string::npos, text.find("scaleW=" + std::to_string(bake.width) + " scaleH=" + std::to_string(bake.height) + " pages=1"));

    std::map<int, DescribedGlyph> glyphs = CharLines(text);
    // Also shows that CharLines understood each char line: one it could not parse, or a character
    // written twice, would make the map smaller than the bake.
    ASSERT_EQ(bake.glyphs.size(), glyphs.size());
    // Which glyph claims each texel, counted from the sheet's top.
    std::vector<int> owner(size_t(bake.width) * size_t(bake.height), -1);
    for (const auto& [code, g] : glyphs)
    {
        // These bounds are asserted, not just expected, because the loops below index the owner
        // table with the rectangle; one that reached past the sheet would read and write outside
        // the vector.
        ASSERT_GE(g.x, 0);
        ASSERT_GE(g.y, 0);
        ASSERT_LE(g.x + g.w, bake.width) << code;
        ASSERT_LE(g.y + g.h, bake.height) << code;
        for (int y = g.y; y < g.y + g.h; ++y)
            for (int x = g.x; x < g.x + g.w; ++x)
            {
                // The table is checked before it is written, so an overlap names both characters:
                // the one being placed and the one that already holds the texel.
                EXPECT_EQ(-1, owner[size_t(y) * bake.width + x]) << "glyphs " << code << " and " << owner[size_t(y) * bake.width + x] << " overlap";
                owner[size_t(y) * bake.width + x] = code;
            }
    }
    // Ink is counted for the whole sheet and for each owner. The first count guards against a
    // blank sheet, the second against a single blank glyph.
    int inked = 0;
    std::map<int, int> inkOf;
    for (int y = 0; y < bake.height; ++y)
        for (int x = 0; x < bake.width; ++x)
        {
            // The bake stores rows bottom first.
            const unsigned char a = bake.alpha[size_t(bake.height - 1 - y) * bake.width + x];
            // Any coverage above zero counts as ink, so even the faintest antialiased edge has to
            // lie inside a rectangle.
            if (a == 0)
                continue;
            ++inked;
            EXPECT_NE(-1, owner[size_t(y) * bake.width + x]) << "an inked texel at " << x << ", " << y << " belongs to no glyph";
            ++inkOf[owner[size_t(y) * bake.width + x]];
        }
    // On an empty sheet the loop above would pass without checking a single texel.
    EXPECT_GT(inked, 1000);
    // A rectangle drawn by FreeType may keep a blank edge, but it is never empty.
    for (const auto& [code, g] : glyphs)
    {
        // A character that draws nothing, such as the space, may have a rectangle without area and
        // is left out here.
        if (g.w > 0 && g.h > 0)
        {
            // For a character that owns no inked texel the lookup creates an entry of 0, which
            // fails the comparison as it should.
            EXPECT_GT(inkOf[code], 0) << "character " << code << " has no ink";
        }
    }
    // 'A' then 'V' kern in DejaVu Sans.
    EXPECT_NE(std::string::npos, text.find("kerning first=65 second=86 amount=-")) << text.substr(text.find("kernings"), 200);

    std::vector<std::string> errors;
    // A description the builder writes itself has to pass the same check as one written by hand.
    EXPECT_TRUE(CheckBitmapFontDescription(text, bake.width, bake.height, "KitFont", errors)) << Joined(errors);
}

// Each case makes one edit to a description that is accepted, so the refusal can only come from
// that edit. The end of the test covers the other side: unusual input that must still pass.
TEST(BitmapFontImporter, RefusesWhatTheReaderWouldTakeWronglyWithFileAndLine)
{
    // Two 10 x 12 glyphs side by side, at x 0 to 9 and 10 to 19. The line numbers in the expected
    // messages count from here: info is 1, common 2, chars 3, character 65 is 4 and character 66
    // is 5.
    const std::string good = "info face=\"Hand\" size=16\n"
                             "common lineHeight=18 base=14 scaleW=64 scaleH=32 pages=1\n"
                             "chars count=2\n"
                             "char id=65 x=0 y=0 width=10 height=12 xoffset=0 yoffset=2 xadvance=11\n"
                             "char id=66 x=10 y=0 width=10 height=12 xoffset=0 yoffset=2 xadvance=11\n";
    struct Case
    {
        const char* name;
        // The first occurrence of from is replaced by to; an empty from leaves the text as it is,
        // for the case where only the image size is wrong.
        std::string from, to;
        // The size of the image, which has to agree with scaleW and scaleH of the common line.
        int width, height;
        const char* expected;
    } cases[] = {
        {"sheet size", "", "", 128, 32, "Hand.fontdesc:2: the sheet is 64 x 32 but the image is 128 x 32"},
        {"pages", "pages=1", "pages=2", 64, 32, "Hand.fontdesc:2: the font has 2 pages; one sheet is supported"},
        {"outside", "x=10 y=0 width=10 height=12", "x=60 y=0 width=10 height=12", 64, 32,
         "Hand.fontdesc:5: the glyph of character 66 (60, 0, 10 x 12) lies outside the 64 x 32 sheet"},
        {"negative", "x=0 y=0", "x=0 y=-3", 64, 32, "Hand.fontdesc:4: the glyph of character 65 (0, -3, 10 x 12) lies outside"},
        {"unreadable", "xadvance=11\nchar id=66", "xadvance=eleven\nchar id=66", 64, 32, "Hand.fontdesc:4: the char line has no whole number for \"xadvance\""},
        {"no count", "chars count=2", "chars", 64, 32, "Hand.fontdesc:3: the chars line has no count"},
        {"big id", "char id=66", "char id=70000", 64, 32, "Hand.fontdesc:5: the character id 70000 lies outside 0-65535"},
        // What the reader would refuse, drop or draw nothing with, checked in its own types.
        {"huge x", "x=10 y=0 width=10", "x=9223372036854775807 y=0 width=1", 64, 32, "Hand.fontdesc:5: the glyph of character 66 (9.22337e+18, 0, 1 x 12) lies outside"},
        {"no size", " size=16", "", 64, 32, "Hand.fontdesc:1: the info line has no whole number for \"size\""},
        {"size 0", "size=16", "size=0", 64, 32, "Hand.fontdesc:1: the info line gives the size 0"},
        {"no info", "info face=\"Hand\" size=16\n", "", 64, 32, "Hand.fontdesc:4: there is no info line"},
        {"32-bit advance", "xadvance=11\nchar id=66", "xadvance=4294967296\nchar id=66", 64, 32, "Hand.fontdesc:4: the char line has no whole number for \"xadvance\""},
        {"not a float", "x=0 y=0", "x=NaN y=0", 64, 32, "Hand.fontdesc:4: the char line has no number for \"x\""},
        {"float overflow", "x=0 y=0", "x=1e39 y=0", 64, 32, "Hand.fontdesc:4: the char line has no number for \"x\""},
        {"twice", "char id=66", "char id=65", 64, 32, "Hand.fontdesc:5: the character 65 is defined again"},
        {"more chars", "chars count=2", "chars count=1", 64, 32, "Hand.fontdesc:5: one char line more than the 1"},
        {"kerning amount", "x=10 y=0 width=10 height=12 xoffset=0 yoffset=2 xadvance=11\n", "x=10 y=0 width=10 height=12 xoffset=0 yoffset=2 xadvance=11\nkernings count=1\nkerning first=65 second=66 amount=lots\n", 64, 32,
         "Hand.fontdesc:7: the kerning line has no whole number for \"amount\""},
        {"kernings short", "x=10 y=0 width=10 height=12 xoffset=0 yoffset=2 xadvance=11\n", "x=10 y=0 width=10 height=12 xoffset=0 yoffset=2 xadvance=11\nkernings count=2\nkerning first=65 second=66 amount=-1\n", 64, 32,
         "the kernings line announces 2 pairs; 1 were found"},
        {"common twice", "chars count=2", "common lineHeight=18 base=14 scaleW=64 scaleH=32 pages=1\nchars count=2", 64, 32,
         "Hand.fontdesc:3: this common line is not read"},
        // The reader trims every white space it knows before it looks for a
        // section's word: a char line behind any of them is read, and checked.
        {"form feed", "char id=66 x=10", "\fchar id=66 x=5000", 64, 32, "Hand.fontdesc:5: the glyph of character 66 (5000, 0, 10 x 12) lies outside"},
        {"vertical tab", "char id=66 x=10", "\vchar id=66 x=5000", 64, 32, "Hand.fontdesc:5: the glyph of character 66 (5000, 0, 10 x 12) lies outside"},
        {"no-break space", "char id=66 x=10", "\xC2\xA0" "char id=66 x=5000", 64, 32, "Hand.fontdesc:5: the glyph of character 66 (5000, 0, 10 x 12) lies outside"},
        {"ideographic space", "char id=66 x=10", "\xE3\x80\x80" "char id=66 x=5000", 64, 32, "Hand.fontdesc:5: the glyph of character 66 (5000, 0, 10 x 12) lies outside"},
        {"form feed after the word", "char id=66 x=10 y=0 width=10 height=12 xoffset=0 yoffset=2 xadvance=11", "char\f", 64, 32,
         "Hand.fontdesc:5: the char line has no whole number for \"id\""},
        {"form feed common", "chars count=2", "\fcommon lineHeight=18 base=14 scaleW=64 scaleH=32 pages=1\nchars count=2", 64, 32,
         "Hand.fontdesc:3: this common line is not read"},
    };
    for (const Case& c : cases)
    {
        std::string text = good;
        if (!c.from.empty())
            text.replace(text.find(c.from), c.from.size(), c.to);
        std::vector<std::string> errors;
        EXPECT_FALSE(CheckBitmapFontDescription(text, c.width, c.height, "Hand.fontdesc", errors)) << c.name;
        // Only part of the output is compared, so an edit that causes further errors still passes
        // as long as the expected one is among them.
        EXPECT_NE(std::string::npos, Joined(errors).find(c.expected)) << c.name << ":\n" << Joined(errors);
    }
    std::vector<std::string> errors;
    // The unedited text has to pass, or the refusals above would prove nothing.
    EXPECT_TRUE(CheckBitmapFontDescription(good, 64, 32, "Hand.fontdesc", errors)) << Joined(errors);
    // What the reader takes as it is: fractions, a scale, signs, kerning.
    std::string fractional = good;
    fractional.replace(fractional.find("size=16"), 7, "size=-16 glyphScale=0.5");
    // The glyph moves to x 10.5 and y 2.5, so it ends at 20.5 and 14.5, still inside the 64 x 32
    // sheet.
    fractional.replace(fractional.find("x=10 y=0"), 8, "x=+10.5 y=0.25e1");
    fractional += "kernings count=1\nkerning first=65 second=66 amount=-2\n";
    EXPECT_TRUE(CheckBitmapFontDescription(fractional, 64, 32, "Hand.fontdesc", errors)) << Joined(errors);
    // White space before and after a line as the reader trims it, and a
    // malformed byte that is none: what the reader takes as it is.
    std::string spaced = good;
    // The bytes are a vertical tab, U+0085 and U+2028 in UTF-8. The literal is split before "char"
    // because the c would otherwise be read as one more hexadecimal digit of the last escape.
    spaced.replace(spaced.find("char id=65"), 10, "\v\xC2\x85\xE2\x80\xA8" "char id=65");
    spaced.replace(spaced.find("xadvance=11\n"), 12, "xadvance=11 \f\xE3\x80\x80\n");
    // A lone C2 byte is not a complete character and so not white space. The line therefore does
    // not begin with the word kerning, and its bad amount, refused in the "kerning amount" case,
    // is passed over.
    spaced += "\xC2kerning first=65 second=66 amount=lots\n";
    EXPECT_TRUE(CheckBitmapFontDescription(spaced, 64, 32, "Hand.fontdesc", errors)) << Joined(errors);
    EXPECT_FALSE(CheckBitmapFontDescription("info face=x size=3\n", 64, 32, "Empty.fontdesc", errors));
    EXPECT_NE(std::string::npos, Joined(errors).find("Empty.fontdesc:1: there is no common line"));
}

// Runs the whole build instead of the check alone, and expects the refusal in two places: the line
// of the description that is wrong and the line of the content that imports it.
TEST(BitmapFontImporter, TheBuilderReportsARefusalAtTheContentAndTheDescription)
{
    RegisterEngineClassesOnce();
    const fs::path root = fs::temp_directory_path() / ("vexel-bitmap-font-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "Content" / "Fonts");
    // A 32 x 32 PNG header is all the importer reads of the image.
    const unsigned char png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 32, 0, 0, 0, 32, 8, 6, 0, 0, 0};
    // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
    // before the build starts.
    std::ofstream(root / "Content" / "Fonts" / "Hand.png", std::ios::binary).write(reinterpret_cast<const char*>(png), sizeof(png));
    std::ofstream(root / "Content" / "Fonts" / "Hand.fontdesc") << "info face=\"Hand\" size=16\ncommon lineHeight=18 base=14 scaleW=64 scaleH=32 pages=1\nchars count=0\n";
    // The import setting stands on the third line, which is the line the content's error has to
    // name.
    std::ofstream(root / "Content" / "mainData.json")
        << "[\n  {\"class\": \"TextAsset\", \"id\": 50,\n   \"import\": {\"description\": \"Fonts/Hand.fontdesc\", \"image\": \"Fonts/Hand.png\"}}\n]\n";
    DataBuildOptions options;
    options.contentDir = (root / "Content").string();
    options.displayDir = "Content";
    options.outDir = (root / "Data").string();
    std::vector<std::string> errors;
    EXPECT_FALSE(RunDataBuild(options, errors));
    const std::string all = Joined(errors);
    EXPECT_NE(std::string::npos, all.find("Fonts/Hand.fontdesc:2: the sheet is 64 x 32 but the image is 32 x 32")) << all;
    EXPECT_NE(std::string::npos, all.find("mainData.json:3")) << all;
    // A refused import must not leave an output behind.
    EXPECT_FALSE(fs::exists(root / "Data" / "mainData"));
    fs::remove_all(root);
}
