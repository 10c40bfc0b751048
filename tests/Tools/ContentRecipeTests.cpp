// The game's content made from recipes and drawn grids: each reader builds
// the same bytes every time, and a bad recipe or grid is refused with its
// file, line and field.
#include "Tools/DataBuilder/ContentBuilder.h"
#include "Tools/DataBuilder/BitmapFontImporter.h"
#include "Tools/DataBuilder/PatternGrids.h"
#include "Tools/DataBuilder/PixelFont.h"
#include "Tools/DataBuilder/SoundRecipe.h"
#include "Tools/DataBuilder/TextureRecipe.h"
#include "tests/Support/EngineClasses.h"

#include <gtest/gtest.h>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// Each entry gets its own newline, so no entries give an empty string and the text can be both
// searched with find and shown in a failure message.
std::string Joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& l : lines)
        all += l + "\n";
    return all;
}

// A content folder of its own, removed at the end.
struct ContentFolder
{
    // The process id keeps test programs that run at the same time apart. Two of these alive in
    // one process would share the folder, and the second constructor would wipe the first one's
    // files, so a test holds one at a time.
    fs::path root = fs::temp_directory_path() / ("vexel-recipes-" + std::to_string(getpid()));
    ContentFolder()
    {
        // Clears what an earlier run with the same process id may have left when it ended before
        // the destructor ran; a stale file could otherwise take part in a build.
        fs::remove_all(root);
        fs::create_directories(root / "Content");
    }
    ~ContentFolder() { fs::remove_all(root); }
    // The name may hold a subfolder, such as "Textures/Dot.json", which is created on the way.
    // Writing a name again replaces the old text. The stream is a temporary that closes at the end
    // of its statement, so the text is on disk before a following Build reads it.
    void Write(const std::string& name, const std::string& text)
    {
        fs::create_directories((root / "Content" / name).parent_path());
        // Binary mode keeps line ends exactly as the test gives them.
        std::ofstream(root / "Content" / name, std::ios::binary) << text;
    }
    // Builds one output; its bytes, or the errors joined.
    bool Build(const std::string& output, std::vector<uint8_t>& bytes, std::string& errors)
    {
        // A new builder for each call, so a second build starts from the files as they are now.
        // The first argument is where to read; the second is the folder name that errors show,
        // which lets tests expect "Content/..." whatever the temporary path is.
        ContentBuilder builder((root / "Content").string(), "Content");
        std::vector<std::string> list;
        const bool ok = builder.BuildOutput(output, bytes, list);
        errors = Joined(list);
        // A build that reports success but also lists an error counts as failed.
        return ok && list.empty();
    }
};

// Pixels are stored row by row from the top, four bytes each. Nothing is checked here: x and y
// must lie inside the image, which is why tests assert a successful render first. The sizes are
// widened to size_t before multiplying, so the offset is not worked out in int.
const uint8_t* PixelAt(const RecipeImage& image, int x, int y)
{
    return image.rgba.data() + (size_t(y) * size_t(image.width) + size_t(x)) * 4;
}

// Gives red, green, blue and alpha as eight hex digits, so opaque red reads "ff0000ff" and a
// failed comparison shows the colour. Eight digits and the ending zero fit well within the 16
// characters.
std::string Rgba(const uint8_t* p)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%02x%02x%02x%02x", p[0], p[1], p[2], p[3]);
    return text;
}
} // namespace

TEST(PatternGrids, ReadsTilesRandomCellsCommentsAndBlankLines)
{
    PatternGrid grid;
    std::vector<std::string> errors;
    // Asks for 2 rows of 3. The carriage return, the blank line, the comment and the trailing
    // spaces must not become cells or rows.
    ASSERT_TRUE(ParsePatternGrid("# a comment\n0a?\r\n\nf19  \n", 2, 3, "P.txt", grid, errors)) << Joined(errors);
    // Cells run row by row: a hex digit gives its value ('a' is 10, 'f' is 15) and '?' gives -1
    // for a random cell.
    EXPECT_EQ((std::vector<int>{0, 10, -1, 15, 1, 9}), grid.cells);
}

TEST(PatternGrids, BadGridsNameTheFileLineAndRow)
{
    struct Case
    {
        const char* text;
        // A part of the expected error, looked for inside the joined errors, so other messages may
        // stand beside it.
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
        // EXPECT rather than ASSERT, so one failing case does not keep the later ones from
        // running.
        EXPECT_FALSE(ParsePatternGrid(c.text, 2, 3, "P.txt", grid, errors)) << c.text;
        EXPECT_NE(std::string::npos, Joined(errors).find(c.message)) << c.text << "\n" << Joined(errors);
    }
}

TEST(PatternGrids, TheGameGridsMakeTheTablesTheGameAppends)
{
    std::string source;
    std::vector<std::string> errors;
    // Reads the grids the game really uses, so an edit that breaks one of them fails here as well.
    ASSERT_TRUE(WritePatternTablesSource(VEXEL_CONTENT_DIR, "Content", source, errors)) << Joined(errors);
    // The tables come out as C# source. These signatures are what other source can call, so
    // renaming one in the writer fails here.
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
    // The error must show the display folder "Content" and not the real path passed as the first
    // argument.
    EXPECT_FALSE(WritePatternTablesSource("/nonexistent", "Content", source, errors));
    EXPECT_NE(std::string::npos, Joined(errors).find("Content/Patterns/Set1.txt: cannot be read"));
}

TEST(TextureRecipes, DrawEachLayerKindWhereItSays)
{
    // Layers are painted in order, each over the last. The rect covers columns and rows 2 to 3. At
    // scale 2 the pixel art puts "r" on columns 8 to 9, rows 2 to 3, and "b" on columns 10 to 11,
    // rows 4 to 5. The group draws one white pixel at x = 0, 4, 8 and 12 of row 11.
    const std::string recipe = R"({"width": 16, "height": 12, "palette": {"r": "#ff0000", "b": "#0000ff80"},
      "layers": [
        {"op": "fill", "color": "#000000"},
        {"op": "gradient", "from": "#000000", "to": "#ffffff", "direction": "right", "rect": [0, 0, 16, 1]},
        {"op": "rect", "rect": [2, 2, 2, 2], "color": "r"},
        {"op": "pixels", "at": [8, 2], "scale": 2, "rows": ["r.", ".b"]},
        {"op": "circle", "center": [13, 9], "radius": 1.5, "color": "#00ff00"},
        {"op": "group", "offset": [0, 11], "repeat": [4, 1], "step": [4, 0], "layers": [{"op": "fill", "color": "#ffffff", "rect": [0, 0, 1, 1]}]}
      ]})";
    RecipeImage image;
    std::vector<std::string> errors;
    // Must be an ASSERT: the pixel reads below would run outside an image that was not rendered.
    ASSERT_TRUE(RenderTextureRecipe(recipe, "T.json", image, errors)) << Joined(errors);
    ASSERT_EQ(16, image.width);
    // Both ends of the gradient's row reach the exact colours given, black at column 0 and white
    // at column 15.
    EXPECT_EQ("000000ff", Rgba(PixelAt(image, 0, 0)));
    EXPECT_EQ("ffffffff", Rgba(PixelAt(image, 15, 0)));
    // Columns 3 and 4 lie on either side of the rect's right edge: x = 2 with width 2 ends before
    // column 4.
    EXPECT_EQ("ff0000ff", Rgba(PixelAt(image, 3, 3)));
    EXPECT_EQ("000000ff", Rgba(PixelAt(image, 4, 3)));
    EXPECT_EQ("ff0000ff", Rgba(PixelAt(image, 9, 3)));   // "r" at scale 2
    EXPECT_EQ("000000ff", Rgba(PixelAt(image, 10, 3)));  // "." leaves the pixel
    // Alpha 0x80 of blue 0xff over black leaves blue 0x80, and the pixel itself stays opaque.
    EXPECT_EQ("000080ff", Rgba(PixelAt(image, 11, 5)));  // half-transparent blue over black
    EXPECT_EQ("00ff00ff", Rgba(PixelAt(image, 13, 9)));  // inside the circle
    EXPECT_EQ("ffffffff", Rgba(PixelAt(image, 12, 11))); // the fourth repeat
    EXPECT_EQ("000000ff", Rgba(PixelAt(image, 13, 11)));
    // The circle's left edge is at 13 - 1.5 = 11.5, so it crosses the middle of pixel 11 and the
    // green there must be neither none nor full.
    const uint8_t* edge = PixelAt(image, 11, 9);          // partly covered: between
    EXPECT_GT(edge[1], 0);
    EXPECT_LT(edge[1], 255);
}

TEST(TextureRecipes, TheSameRecipeGivesTheSameBytesAndNoiseTilesAcrossWholeCells)
{
    // Each rect is 32 wide and a cell is 8, so the noise spans four whole cells. Both layers share
    // seed and settings and differ only in where they are placed.
    const std::string recipe = R"({"width": 64, "height": 32, "layers": [
        {"op": "noise", "seed": 5, "cell": 8, "octaves": 3, "from": "#000000", "to": "#ffffff", "rect": [0, 0, 32, 32]},
        {"op": "noise", "seed": 5, "cell": 8, "octaves": 3, "from": "#000000", "to": "#ffffff", "rect": [32, 0, 32, 32]}]})";
    RecipeImage first, second;
    std::vector<std::string> errors;
    ASSERT_TRUE(RenderTextureRecipe(recipe, "N.json", first, errors)) << Joined(errors);
    ASSERT_TRUE(RenderTextureRecipe(recipe, "N.json", second, errors));
    EXPECT_EQ(first.rgba, second.rgba);
    // The PNG encoder is checked apart from the drawing: equal pixels must also encode to equal
    // files.
    std::vector<uint8_t> png1, png2;
    ASSERT_TRUE(EncodeRecipeImagePNG(first, png1));
    ASSERT_TRUE(EncodeRecipeImagePNG(second, png2));
    EXPECT_EQ(png1, png2);
    // Two copies of one tileable noise side by side: the halves are equal,
    // and the noise varies.
    bool varies = false;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
        {
            // ASSERT stops at the first differing pixel; an EXPECT could report up to 1024 of
            // them.
            ASSERT_EQ(Rgba(PixelAt(first, x, y)), Rgba(PixelAt(first, x + 32, y))) << x << "," << y;
            // A flat image would pass the comparison of the halves, so at least one pixel must
            // differ from the first. Red alone is enough because the noise runs from black to
            // white.
            varies = varies || PixelAt(first, x, y)[0] != PixelAt(first, 0, 0)[0];
        }
    EXPECT_TRUE(varies);
}

TEST(TextureRecipes, BadRecipesNameFileLineAndField)
{
    struct Case
    {
        const char* recipe;
        const char* message;
    };
    // Field paths count from 0 and lines from 1. The two "draws too much" cases guard different
    // costs: 512 repeats of a huge circle paint too many pixels, while nested groups of 4096 x
    // 4096 repeats hold no layers at all and must still be refused, since merely walking 2^48
    // repeats would never end in practice.
    const Case cases[] = {
        {R"({"width": 4, "height": 4, "layers": [{"op": "smear"}]})", "T.json:1: .layers[0].op: \"smear\" is not a layer"},
        {"{\"width\": 4, \"height\": 4, \"layers\": [\n{\"op\": \"fill\", \"color\": \"#12345\"}]}", "T.json:2: .layers[0].color: must be"},
        {R"({"width": 4, "height": 4, "palette": {"a": "#ffffff"}, "layers": [{"op": "pixels", "rows": ["aa", "ax"]}]})",
         "T.json:1: .layers[0].rows[1]: column 1: 'x' is not in the palette"},
        {R"({"height": 4, "layers": []})", "T.json:1: .width: missing"},
        {R"({"width": 4096, "height": 4, "layers": []})", "T.json:1: .width: 4096 lies outside 1 to 2048"},
        {R"({"width": 4, "height": 4, "layers": [], "colour": 1})", "T.json:1: .colour: unknown field"},
        {R"({"width": 4, "height": 4, "layers": [{"op": "rect", "rect": [0, 0, 1], "color": "#000000"}]})",
         "T.json:1: .layers[0].rect: must hold 4 numbers, not 3"},
        {R"({"width": 4, "height": 4, "layers": [{"op": "fill", "color": "#000000", "blend": "screen"}]})",
         "T.json:1: .layers[0].blend: must be over, multiply or add"},
        {"{\"width\": 4,\n \"height\": 4,\n \"layers\": [}", "T.json:3:"},
        {R"({"width": 2048, "height": 1024, "layers": [{"op": "group", "repeat": [512, 1], "layers": [{"op": "circle", "center": [0, 0], "radius": 2000, "color": "#000000"}]}]})",
         "draws too much"},
        {R"({"width": 4, "height": 4, "layers": [{"op": "group", "repeat": [4096, 4096], "layers": [{"op": "group", "repeat": [4096, 4096], "layers": []}]}]})",
         "draws too much"},
        {R"({"width": 4, "height": 4, "layers": [{"op": "polygon", "points": [[0, 0], [1, 1]], "color": "#000000"}]})",
         "T.json:1: .layers[0].points: a polygon needs at least 3 points"},
    };
    for (const Case& c : cases)
    {
        RecipeImage image;
        std::vector<std::string> errors;
        // The recipe itself is printed on failure, which tells the cases apart, as they all share
        // the name "T.json".
        EXPECT_FALSE(RenderTextureRecipe(c.recipe, "T.json", image, errors)) << c.recipe;
        EXPECT_NE(std::string::npos, Joined(errors).find(c.message)) << c.recipe << "\n" << Joined(errors);
    }
}

TEST(TextureRecipes, TheBuilderMakesTexturesAndPictureFilesFromThemTheSameEachTime)
{
    RegisterEngineClassesOnce();
    ContentFolder folder;
    folder.Write("Textures/Dot.json", R"({"width": 8, "height": 4, "layers": [{"op": "fill", "color": "#102030"}, {"op": "rect", "rect": [0, 0, 8, 1], "color": "#ffffff"}]})");
    folder.Write("sharedassets0.assets.json", R"([
      {"class": "Texture2D", "id": 1, "m_Name": "Dot", "import": {"recipe": "Textures/Dot.json", "filter": "point"}},
      {"class": "TextAsset", "id": 2, "m_Name": "DotPicture", "import": {"recipe": "Textures/Dot.json"}}
    ])");
    std::vector<uint8_t> first, second;
    std::string errors;
    ASSERT_TRUE(folder.Build("sharedassets0.assets", first, errors)) << errors;
    ASSERT_TRUE(folder.Build("sharedassets0.assets", second, errors)) << errors;
    EXPECT_EQ(first, second);
    // Copied into a string so that find can look for byte sequences; a string may hold zero bytes.
    const std::string bytes(first.begin(), first.end());
    EXPECT_NE(std::string::npos, bytes.find("\x89PNG\r\n\x1a\n")) << "the picture's PNG bytes are in the asset";
    // The texture's level holds the top row (white) last: rows bottom first.
    EXPECT_NE(std::string::npos, bytes.find(std::string("\x10\x20\x30\xff\x10\x20\x30\xff", 8)));

    // Replaces the recipe with one whose second line has a misspelt field. The asset list stays
    // the same, so the failure comes from the recipe alone.
    folder.Write("Textures/Dot.json", "{\"width\": 8, \"height\": 4,\n \"layers\": [{\"op\": \"fill\", \"colour\": \"#102030\"}]}");
    EXPECT_FALSE(folder.Build("sharedassets0.assets", first, errors));
    // The error must lead both to the asset entry that imports the recipe and to the place inside
    // the recipe.
    EXPECT_NE(std::string::npos, errors.find("Content/sharedassets0.assets.json:2")) << errors;
    EXPECT_NE(std::string::npos, errors.find("Textures/Dot.json:2: .layers[0].colour: unknown field")) << errors;
}

TEST(SoundRecipes, VoicesSoundWhereTheySayAndTheSameEveryTime)
{
    // At 8000 samples a second the square covers samples 800 to 1599 and the noise 2400 to 3199. A
    // 400 Hz square has a period of 20 samples, ten high and ten low.
    const std::string recipe = R"({"rate": 8000, "length": 0.5, "voices": [
        {"wave": "square", "start": 0.1, "length": 0.1, "freq": 400, "volume": 0.5},
        {"wave": "noise", "start": 0.3, "length": 0.1, "seed": 9, "volume": 0.5, "release": 0.1}]})";
    SoundSamples first, second;
    std::vector<std::string> errors;
    ASSERT_TRUE(SynthesizeSoundRecipe(recipe, "S.json", first, errors)) << Joined(errors);
    ASSERT_TRUE(SynthesizeSoundRecipe(recipe, "S.json", second, errors));
    EXPECT_EQ(first.samples, second.samples);
    // Half a second gives 4000 samples. ASSERT, because the checks below index up to sample 3300.
    ASSERT_EQ(4000u, first.samples.size());
    // Samples 799 and 800 pin the start to the exact sample.
    EXPECT_EQ(0, first.samples[799]);
    EXPECT_EQ(16384, first.samples[800]); // a square at half volume
    // Sample 815 is 15 into the period of 20, in the low half.
    EXPECT_EQ(-16384, first.samples[815]);
    EXPECT_EQ(0, first.samples[1600]);
    EXPECT_NE(0, first.samples[2401]);
    // Past the noise's end at 3200: its release of 0.1 fades inside the voice's length and does
    // not extend it.
    EXPECT_EQ(0, first.samples[3300]);
    const std::vector<uint8_t> wave = WriteWaveFile(first);
    // A header of 44 bytes, then two bytes for each of the 4000 samples.
    ASSERT_EQ(44u + 8000u, wave.size());
    EXPECT_EQ("RIFF", std::string(wave.begin(), wave.begin() + 4));
    EXPECT_EQ(0x40, wave[44 + 1600 + 1]); // sample 800, little-endian 0x4000
}

TEST(SoundRecipes, MusicLastsWholeBarsWithNotesOnTheirStepsAndLoopsWithoutASeam)
{
    // Two bars at 145 beats a minute: a click on every beat of bar 2, a long
    // note ringing past the end.
    const std::string music = R"({"rate": 8000, "bpm": 145, "steps": 4, "loop": true,
      "instruments": {"click": {"wave": "square", "freq": 1000, "volume": 0.5}, "pad": {"wave": "sine", "volume": 0.2, "release": 0.5}},
      "tracks": [{"instrument": "click", "bars": [". . . .", "x x x x"]},
                 {"instrument": "pad", "bars": [". . . .", ". . . A4"]}]})";
    SoundSamples looped;
    std::vector<std::string> errors;
    ASSERT_TRUE(SynthesizeSoundRecipe(music, "M.json", looped, errors)) << Joined(errors);
    // One beat is about 3310.34 samples, not a whole number. With 4 steps to a bar, each step here
    // is one beat, and two bars are 8 beats.
    const double beat = 60.0 / 145.0 * 8000.0;
    // The length is rounded once from the exact product: 8 beats give 26483 samples, while adding
    // up a rounded 3310 would give 26480 and the loop would drift from the tempo.
    ASSERT_EQ(size_t(std::llround(8 * beat)), looped.samples.size());
    for (int b = 4; b < 8; ++b)
    {
        const size_t at = size_t(std::llround(b * beat));
        // Holds exactly on beat 7 too, where the pad also starts, because a sine adds nothing at
        // its first sample.
        EXPECT_EQ(16384, looped.samples[at]) << "beat " << b;
    }
    // The sample just before bar 2 is still silent. The pad's wrapped tail, at most 0.5 seconds or
    // 4000 samples, has ended long before this one, near 13240.
    EXPECT_EQ(0, looped.samples[size_t(std::llround(4 * beat)) - 1]);
    // The pad's release rings on into the start of the loop.
    bool ringsAtStart = false;
    for (size_t i = 1; i < 400; ++i)
        ringsAtStart = ringsAtStart || looped.samples[i] != 0;
    EXPECT_TRUE(ringsAtStart);
    std::string once = music;
    // The 12 is the length of "loop": true with its quotes. Only this flag changes between the two
    // renderings.
    once.replace(once.find("\"loop\": true"), 12, "\"loop\": false");
    SoundSamples plain;
    ASSERT_TRUE(SynthesizeSoundRecipe(once, "M.json", plain, errors)) << Joined(errors);
    // Bar 1 holds only rests in both tracks, so without looping nothing may sound here; what rang
    // in the looped version came from the end.
    for (size_t i = 0; i < 400; ++i)
        ASSERT_EQ(0, plain.samples[i]) << i;
}

TEST(SoundRecipes, BadRecipesNameFileLineAndField)
{
    // Leaves the list of bars open, so each case adds its own bars and then closes the brackets.
    const std::string head = R"({"bpm": 145, "instruments": {"lead": {"wave": "square"}}, "tracks": [{"instrument": "lead", "bars": [)";
    // Sixteen steps, the bar length used when the recipe gives no "steps".
    const std::string bar = "\"C4 . . . D4 . . . E4 . . . F4 . . .\"";
    struct Case
    {
        // Held as a string and not a pointer, because most recipes are joined at run time and a
        // pointer to such a temporary would be left dangling.
        std::string recipe;
        const char* message;
    };
    // Steps count from 0, so "H4", the fourth note at four steps each, is step 12. The first track
    // sets the number of bars that the others must match. In the last case each voice fits the 100
    // seconds allowed to it, and it is their sum that is refused.
    const Case cases[] = {
        {head + bar + ",\n\"C4 . . . D4 . . . E4 . . . F4 . .\"]}]}", "S.json:2: .tracks[0].bars[1]: has 15 steps; a bar has 16"},
        {head + "\"C4 . . . D4 . . . E4 . . . H4 . . .\"]}]}", "S.json:1: .tracks[0].bars[0]: step 12: \"H4\" is not a note"},
        {head + bar + "]}, {\"instrument\": \"bass\", \"bars\": [" + bar + "]}]}", ".tracks[1].instrument: \"bass\" is not among the instruments"},
        {head + bar + "]}, {\"instrument\": \"lead\", \"bars\": [" + bar + ", " + bar + "]}]}", ".tracks[1].bars: has 2 bars; the first track has 1"},
        {R"({"voices": []})", "S.json:1: .length: missing"},
        {R"({"length": 1, "voices": [{"wave": "organ", "length": 1}]})", "S.json:1: .voices[0].wave: must be sine, square, triangle, saw or noise"},
        {R"({"length": 1, "voices": [{"wave": "sine"}]})", "S.json:1: .voices[0].length: missing"},
        {R"({"length": 1, "rate": 100, "voices": []})", "S.json:1: .rate: 100 lies outside 8000 to 48000"},
        {R"({"length": 100, "voices": [{"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}, {"length": 100}]})", "plays too much"},
    };
    for (const Case& c : cases)
    {
        SoundSamples sound;
        std::vector<std::string> errors;
        EXPECT_FALSE(SynthesizeSoundRecipe(c.recipe, "S.json", sound, errors)) << c.recipe;
        EXPECT_NE(std::string::npos, Joined(errors).find(c.message)) << c.recipe << "\n" << Joined(errors);
    }
}

TEST(SoundRecipes, TheBuilderMakesClipsFromThem)
{
    RegisterEngineClassesOnce();
    ContentFolder folder;
    folder.Write("Sounds/Beep.json", R"({"rate": 8000, "length": 0.1, "voices": [{"wave": "sine", "length": 0.1, "freq": 800}]})");
    // The entry has no "m_Name", so the clip's name can only come from the recipe's file name,
    // which is checked at the end.
    folder.Write("sharedassets0.assets.json", R"([{"class": "AudioClip", "id": 1, "import": {"recipe": "Sounds/Beep.json", "3D": false}}])");
    std::vector<uint8_t> first, second;
    std::string errors;
    ASSERT_TRUE(folder.Build("sharedassets0.assets", first, errors)) << errors;
    ASSERT_TRUE(folder.Build("sharedassets0.assets", second, errors)) << errors;
    EXPECT_EQ(first, second);
    const std::string bytes(first.begin(), first.end());
    EXPECT_NE(std::string::npos, bytes.find("RIFF"));
    EXPECT_NE(std::string::npos, bytes.find("Beep")) << "named after its recipe";
}

namespace
{
// A font of every printable character, each a 2-wide, 3-high block, with
// one glyph replaced.
std::string SmallFont(int replace = -1, const std::string& grid = "")
{
    std::string text = "// test\nheight 3\nbaseline 2\nspacing 1\n\n";
    // Codes 32 to 126 are the 95 printable ASCII characters; 127 is a control character.
    for (int c = 32; c < 127; ++c)
    {
        // The space is written as a word, since the character itself would not show after "glyph
        // ".
        text += c == ' ' ? std::string("glyph space\n") : std::string("glyph ") + char(c) + "\n";
        // The default -1 equals no character, so the font then comes out complete.
        text += c == replace ? grid : std::string("##\n#.\n##\n");
        text += "\n";
    }
    return text;
}
} // namespace

TEST(PixelFonts, BadGlyphGridsNameTheGlyphAndLine)
{
    struct Case
    {
        std::string text;
        const char* message;
    };
    // Glyph lines of 'A': the header at line 6 + 5 * ('A' - 32), then its rows.
    const int a = 6 + 5 * ('A' - 32);
    // Cases that add to SmallFont() start from a complete font, so the added glyph is the only
    // mistake. Missing glyphs are listed in character order, starting with the space.
    const Case cases[] = {
        {SmallFont('A', "##\n#\n##\n"), "row 1 is 1 wide; its first row is 2"},
        {SmallFont('A', "##\n#x\n##\n"), "glyph 'A': row 1, column 1: 'x' is neither ink '#' nor paper '.'"},
        {SmallFont('A', "##\n##\n"), "glyph 'A' has 2 rows; the font's height is 3"},
        {SmallFont('A', "##\n##\n##\n##\n"), "glyph 'A': more rows than the font's height 3"},
        {SmallFont() + "glyph A\n##\n##\n##\n", "glyph 'A' is drawn twice"},
        {SmallFont() + "glyph tab\n", "\"tab\" is not a printable ASCII character"},
        {"height 3\nbaseline 2\nglyph A\n##\n##\n##\n", "glyphs not drawn: space, '!'"},
        {"baseline 2\nglyph A\n", "P.txt:2: \"height\" and \"baseline\" come before the first glyph"},
        {"height 99\n", "P.txt:1: \"height\" must lie from 1 to 32"},
    };
    for (const Case& c : cases)
    {
        PixelFont font;
        std::vector<std::string> errors;
        EXPECT_FALSE(ParsePixelFont(c.text, "P.txt", font, errors)) << c.message;
        EXPECT_NE(std::string::npos, Joined(errors).find(c.message)) << Joined(errors);
    }
    PixelFont font;
    std::vector<std::string> errors;
    EXPECT_FALSE(ParsePixelFont(SmallFont('A', "##\n#\n##\n"), "P.txt", font, errors));
    EXPECT_NE(std::string::npos, Joined(errors).find("P.txt:" + std::to_string(a + 2) + ": glyph 'A': row 1")) << Joined(errors);
}

TEST(PixelFonts, TheGameFontBuildsAtTwoScalesIntoSheetsItsDescriptionFits)
{
    std::ifstream in(std::string(VEXEL_CONTENT_DIR) + "/Fonts/Pixel.txt");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    PixelFont font;
    std::vector<std::string> errors;
    ASSERT_TRUE(ParsePixelFont(text, "Fonts/Pixel.txt", font, errors)) << Joined(errors);
    ASSERT_EQ(95u, font.glyphs.size());
    // Each scale is built twice to compare both the pixels and the description.
    for (int scale : {1, 2})
    {
        RecipeImage sheet, again;
        std::string description, descriptionAgain;
        BuildPixelFontSheet(font, scale, "Pixel", sheet, description);
        BuildPixelFontSheet(font, scale, "Pixel", again, descriptionAgain);
        EXPECT_EQ(sheet.rgba, again.rgba);
        EXPECT_EQ(description, descriptionAgain);
        EXPECT_TRUE(CheckBitmapFontDescription(description, sheet.width, sheet.height, "Pixel", errors)) << Joined(errors);
        // 'A' at scale s: its top-left ink pixel sits one in from the corner
        // of its rectangle, its first column clear.
        int x = 0, y = 0, w = 0, h = 0;
        // The space after 65 keeps the search from stopping at a longer id that begins with the
        // same digits.
        const size_t at = description.find("char id=65 ");
        ASSERT_NE(std::string::npos, at);
        // All four numbers must be read, because x and y are used to index the sheet next.
        ASSERT_EQ(4, std::sscanf(description.c_str() + at, "char id=65 x=%d y=%d width=%d height=%d", &x, &y, &w, &h));
        EXPECT_EQ(5 * scale, w);
        EXPECT_EQ(9 * scale, h);
        EXPECT_EQ(0, PixelAt(sheet, x, y)[3]);
        EXPECT_EQ(255, PixelAt(sheet, x + scale, y)[3]);
        // The far corner of the same ink pixel: at scale 2 this is (x + 3, y + 1), which shows
        // that the pixel grew into a full 2 x 2 block.
        EXPECT_EQ(255, PixelAt(sheet, x + 2 * scale - 1, y + scale - 1)[3]);
        EXPECT_NE(std::string::npos, description.find("common lineHeight=" + std::to_string(11 * scale) + " base=" + std::to_string(7 * scale)));
    }
}

TEST(TextureRecipes, AtAnotherSizeTheDesignIsScaledToCoverAndCentred)
{
    // The left half, columns 0 and 1, is red and the right half black, so the place of the colour
    // edge shows the scale used.
    const std::string recipe = R"({"width": 4, "height": 6, "layers": [
        {"op": "fill", "color": "#000000"}, {"op": "rect", "rect": [0, 0, 2, 6], "color": "#ff0000"}]})";
    RecipeImage twice, wide;
    std::vector<std::string> errors;
    // The last two arguments ask for a size other than the recipe's own. Here 8 x 12 is exactly
    // twice the design, so red fills columns 0 to 3 and nothing is cut.
    ASSERT_TRUE(RenderTextureRecipe(recipe, "B.json", twice, errors, 8, 12)) << Joined(errors);
    ASSERT_EQ(8, twice.width);
    EXPECT_EQ("ff0000ff", Rgba(PixelAt(twice, 3, 11)));
    EXPECT_EQ("000000ff", Rgba(PixelAt(twice, 4, 0)));
    // 12 x 12: scaled three times (to 12 x 18), cut a row of 3 at top and bottom.
    ASSERT_TRUE(RenderTextureRecipe(recipe, "B.json", wide, errors, 12, 12)) << Joined(errors);
    // The larger ratio wins: 12 / 4 = 3 against 12 / 6 = 2. Scaling by 2 would make the design
    // only 8 wide and leave columns bare. At 3 the red covers columns 0 to 5.
    EXPECT_EQ("ff0000ff", Rgba(PixelAt(wide, 5, 0)));
    EXPECT_EQ("000000ff", Rgba(PixelAt(wide, 6, 11)));
}
