/*
 * Tests that PNG and JPEG files named in content become Texture2D objects with the right pixels,
 * format and settings. Images are encoded here, written to a temporary content folder, built by
 * ContentBuilder into a file, and read back through the persistent manager. Pixels are compared
 * byte for byte, for JPEG against a direct decode of the same data. Wrong settings must fail the
 * build with a message that names the problem. Loaded textures are collected by the fixture and
 * destroyed before the manager is shut down.
 */
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageCodecs.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tools/DataBuilder/ContentBuilder.h"
#include "Tools/DataBuilder/ContentImporter.h"
#include "tests/Support/EngineClasses.h"
#include "tests/Support/LogCapture.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <jpeglib.h>

namespace fs = std::filesystem;

inline namespace texture_importer_tests
{
// Compresses tightly packed RGB rows, three bytes per pixel from the top down, into a JPEG held in
// memory. The input must hold width * height * 3 bytes.
std::vector<uint8_t> EncodeJPEG(int width, int height, const std::vector<uint8_t>& rgb)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    // The error handler has to be in place before the compressor is created, because creation can
    // already report errors. The standard handler ends the process on a fatal error, so no return
    // codes are checked here.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // Given a null buffer and size 0, the library allocates the output itself and enlarges it as
    // needed. Both variables must outlive the compression, since they receive the final pointer
    // and length.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that has to be set first.
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
    while (info.next_scanline < info.image_height)
    {
        JSAMPROW row = const_cast<JSAMPROW>(&rgb[size_t(info.next_scanline) * width * 3]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // The pointer and size are final only after jpeg_finish_compress, so the copy is made here and
    // not earlier.
    std::vector<uint8_t> bytes(out, out + size);
    jpeg_destroy_compress(&info);
    // Destroying the compressor doesn't release the output buffer; it came from malloc and belongs
    // to the caller.
    free(out);
    return bytes;
}

class TextureImporterTest : public ::testing::Test
{
protected:
    fs::path root;
    LogCapture log;
    std::vector<Object*> loaded;

    void SetUp() override
    {
        RegisterEngineClassesOnce();
        RegisterContentImporters();
        root = fs::temp_directory_path() / ("vexel-texture-import-" + std::to_string(getpid()) + "-" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "Content" / "Textures");
        InitPersistentManager(2);
    }
    void TearDown() override
    {
        // Objects go first, while the manager that loaded them still exists.
        for (Object* o : loaded)
            DestroySingleObject(o);
        CleanupPersistentManager();
        fs::remove_all(root);
    }
    void WriteSource(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::ofstream(root / "Content" / "Textures" / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // Builds one document and writes the output to disk only if the build succeeds, so that Load
    // can open it. On failure no file is written and the reasons are in errors.
    bool Build(const std::string& text, std::vector<std::string>& errors, const std::string& outName = "sharedassets0.assets")
    {
        ContentBuilder builder((root / "Content").string(), "Content");
        builder.AddDocumentText(outName, text);
        std::vector<uint8_t> bytes;
        if (!builder.BuildOutput(outName, bytes, errors))
            return false;
        std::ofstream(root / outName, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return true;
    }
    Texture2D* Load(int localID, const std::string& outName = "sharedassets0.assets")
    {
        const int32_t id = GetPersistentManager()->InstanceIDForPathAndLocalID((root / outName).string(), localID);
        Object* o = PPtr<Object>(id).Dereference();
        // The object is recorded before the cast, so one of an unexpected type is still destroyed
        // in TearDown although the caller gets null.
        if (o)
            loaded.push_back(o);
        return dynamic_vexel_cast<Texture2D>(o);
    }
};

std::string Joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& l : lines)
        all += l + "\n";
    return all;
}
} // namespace

TEST_F(TextureImporterTest, PNGAndJPEGReadBackByteIdenticalThroughThePersistentManager)
{
    // PNG from our own encoder: 5x3 ARGB32 with a pixel per value.
    std::vector<uint8_t> argb(5 * 3 * 4);
    // Stepping by 13, which shares no factor with 256, gives all 60 bytes different values; at i =
    // 20 the sum 261 wraps to 5. A swapped channel, row or pixel therefore shows up in the
    // comparison.
    for (size_t i = 0; i < argb.size(); ++i)
        argb[i] = uint8_t(i * 13 + 1);
    std::vector<uint8_t> png;
    // The row length is 5 pixels of 4 bytes, so 20. PNG loses nothing, which is why the loaded
    // pixels can be compared with the original array.
    ASSERT_TRUE(ConvertImageToPNGBuffer(ImageReference(5, 3, 20, kTexFormatARGB32, argb.data()), png));
    WriteSource("pattern.png", png);
    std::vector<uint8_t> rgb(16 * 8 * 3);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = uint8_t((i * 7) ^ (i >> 3));
    const std::vector<uint8_t> jpeg = EncodeJPEG(16, 8, rgb);
    WriteSource("photo.jpg", jpeg);

    std::vector<std::string> errors;
    ASSERT_TRUE(Build(R"([
  {"class": "Texture2D", "id": 1, "m_Name": "Pattern", "import": {"source": "Textures/pattern.png"}},
  {"class": "Texture2D", "id": 2, "m_Name": "Photo",
   "import": {"source": "Textures/photo.jpg", "mipmaps": true, "filter": "point", "wrap": "clamp", "aniso": 4, "readable": false}}
])", errors)) << Joined(errors);

    Texture2D* pattern = Load(1);
    ASSERT_NE(nullptr, pattern);
    EXPECT_STREQ("Pattern", pattern->GetName());
    EXPECT_EQ(kTexFormatARGB32, pattern->GetTextureFormat());
    ASSERT_EQ(5, pattern->GetDataWidth());
    ASSERT_NE(nullptr, pattern->GetRawImageData());
    EXPECT_EQ(0, std::memcmp(argb.data(), pattern->GetRawImageData(), argb.size()));

    Texture2D* photo = Load(2);
    ASSERT_NE(nullptr, photo);
    EXPECT_EQ(kTexFormatRGB24, photo->GetTextureFormat());
    EXPECT_TRUE(photo->HasMipMap());
    EXPECT_FALSE(photo->GetIsReadable());
    // The words in the content become numbers in the texture: "point" is stored as 0 and "clamp"
    // as 1.
    EXPECT_EQ(0, photo->GetFilterMode());
    EXPECT_EQ(1, photo->GetWrapMode());
    EXPECT_EQ(4, photo->GetSettings().m_Aniso);
    // Level 0 equals the decoder's own output; the chain was built from it.
    Texture2D* direct = CreateTexture2DObject(4);
    // JPEG is lossy, so the photo can't be compared with the rgb array. A second texture is
    // decoded from the same bytes with the same size, format and mip setting to serve as the
    // reference.
    ASSERT_TRUE(direct->InitTexture(16, 8, kTexFormatRGB24, kTextureInitMipMaps, 1));
    ASSERT_TRUE(LoadJPEGIntoTexture(*direct, jpeg.data(), jpeg.size()));
    direct->RebuildMipMap();
    // The sizes must match before the comparison, as memcmp reads that many bytes from both
    // textures.
    ASSERT_EQ(direct->GetCompleteImageSize(), photo->GetCompleteImageSize());
    EXPECT_EQ(0, std::memcmp(direct->GetRawImageData(), photo->GetRawImageData(), size_t(direct->GetCompleteImageSize())));
    DestroySingleObject(direct);
}

TEST_F(TextureImporterTest, FormatConversionAndBadSettings)
{
    std::vector<uint8_t> argb = { 255, 10, 20, 30 };
    std::vector<uint8_t> png;
    ASSERT_TRUE(ConvertImageToPNGBuffer(ImageReference(1, 1, 4, kTexFormatARGB32, argb.data()), png));
    WriteSource("one.png", png);
    WriteSource("junk.png", { 1, 2, 3 });

    std::vector<std::string> errors;
    ASSERT_TRUE(Build(R"([{"class": "Texture2D", "id": 1, "import": {"source": "Textures/one.png", "format": "RGBA32"}}])", errors)) << Joined(errors);
    Texture2D* t = Load(1);
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(kTexFormatRGBA32, t->GetTextureFormat());
    // The pixel is stored as A, R, G, B = 255, 10, 20, 30. In RGBA32 alpha moves to the end,
    // giving 10, 20, 30, 255, while the colour values stay as they were.
    EXPECT_EQ((std::vector<uint8_t>{ 10, 20, 30, 255 }), std::vector<uint8_t>(t->GetRawImageData(), t->GetRawImageData() + 4));

    struct Case
    {
        const char* import;
        const char* expected;
    };
    // Each case has one thing wrong, and the expected text is only a part of the message. Apart
    // from the missing and junk files and the empty object, the source is the valid one.png, so
    // the setting itself must cause the failure.
    const Case cases[] = {
        { R"({"source": "Textures/missing.png"})", "cannot read the image file" },
        { R"({"source": "Textures/junk.png"})", "is not a PNG or JPEG image" },
        { R"({"source": "Textures/one.png", "format": "DXT9"})", "\"format\" must be one of" },
        { R"({"source": "Textures/one.png", "filter": "cubic"})", "\"filter\" must be" },
        { R"({"source": "Textures/one.png", "aniso": 40})", "\"aniso\" must be" },
        { R"({"source": "Textures/one.png", "mipmaps": "yes"})", "\"mipmaps\" must be true or false" },
        { R"({"source": "Textures/one.png", "sharpen": true})", "unknown field" },
        { R"({})", "\"source\" must name the image file" },
    };
    for (const Case& c : cases)
    {
        // Errors are emptied for each case; otherwise a message from an earlier one could satisfy
        // the search.
        errors.clear();
        EXPECT_FALSE(Build(std::string(R"([{"class": "Texture2D", "id": 1, "import": )") + c.import + "}]", errors, "sharedassets1.assets")) << c.import;
        EXPECT_NE(std::string::npos, Joined(errors).find(c.expected)) << c.import << "\n" << Joined(errors);
    }
}
