/*
 * Tests that a queued screenshot is read from the window, turned upright, stripped of its alpha
 * and stored as a PNG, and that a failure is logged and drops the request. Window size and pixels
 * come from plain functions that the fixture installs as the screenshot source, with globals to
 * make reading fail and to count the reads. A request goes in through QueueScreenshot or
 * QueueScreenshotPath and is carried out by the next CaptureScreenshotNow.
 */
#include "Runtime/Misc/CaptureScreenshot.h"
#include "Runtime/Utilities/File.h"
#include "tests/Support/LogCapture.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// A 2x3 window: the bottom row (first in memory) blue, the rest red.
const int kWidth = 2, kHeight = 3;
// The screenshot source holds plain function pointers, so the tests steer and watch ReadPixels
// through these two globals. SetUp resets both.
bool gReadFails = false;
int gReads = 0;

void WindowRect(float& x, float& y, float& width, float& height)
{
    x = 0.0f;
    y = 0.0f;
    width = kWidth + 0.75f; // truncated
    height = kHeight;
}

bool ReadPixels(int, int, int width, int height, uint8_t* rgba)
{
    // Counted before the failure, so a read that fails counts as well.
    ++gReads;
    if (gReadFails)
        return false;
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col)
        {
            // Four bytes a pixel and no padding between rows: row 1, column 1 starts at 4 * (1 * 2
            // + 1) = 12. The alpha of 128 must not reach the file.
            uint8_t* p = rgba + 4 * (row * width + col);
            p[0] = row == 0 ? 0 : 255;
            p[1] = 0;
            p[2] = row == 0 ? 255 : 0;
            p[3] = 128;
        }
    return true;
}

const ScreenshotSource kSource = {WindowRect, ReadPixels};

// Documents returns whatever this holds when it is called, so SetUp fills it before installing the
// folder source.
fs::path gDocuments;
std::string Documents() { return gDocuments.string(); }
const PlayerFolderSource kFolders = {nullptr, Documents, nullptr};

class CaptureScreenshotTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process ID keeps test runs side by side out of each other's folder. Anything left
        // under the same name is removed first.
        gDocuments = fs::temp_directory_path() / ("vexel-shots-" + std::to_string(getpid()));
        fs::remove_all(gDocuments);
        SetPlayerFolderSource(&kFolders);
        SetScreenshotSource(&kSource);
        gReadFails = false;
        gReads = 0;
    }
    void TearDown() override
    {
        // Uses up a request that a failed test left pending, while the source is still installed.
        // Otherwise it would carry over into the next test.
        CaptureScreenshotNow();
        SetScreenshotSource(nullptr);
        SetPlayerFolderSource(nullptr);
        fs::remove_all(gDocuments);
    }
};

TEST_F(CaptureScreenshotTest, LastRequestWinsAndIsWrittenAsRgbTopRowFirst)
{
    QueueScreenshot("first.png");
    QueueScreenshot("shot.png");
    EXPECT_TRUE(IsScreenshotPending());
    // Nothing is taken until a frame is presented.
    EXPECT_EQ(gReads, 0);
    CaptureScreenshotNow();
    EXPECT_FALSE(IsScreenshotPending());
    EXPECT_EQ(gReads, 1);
    EXPECT_FALSE(fs::exists(gDocuments / "first.png"));

    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, (gDocuments / "shot.png").c_str()));
    EXPECT_EQ(int(image.width), kWidth);
    EXPECT_EQ(int(image.height), kHeight);
    // Beginning the read fills in the file's own format, so this shows that no alpha channel was
    // stored.
    EXPECT_EQ(image.format, PNG_FORMAT_RGB);
    // 2 x 3 pixels of 3 bytes make 18 bytes, and the last row starts at byte 12.
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    const uint8_t red[3] = {255, 0, 0}, blue[3] = {0, 0, 255};
    EXPECT_EQ(0, memcmp(&pixels[0], red, 3)) << "top row first";
    EXPECT_EQ(0, memcmp(&pixels[3 * kWidth * (kHeight - 1)], blue, 3));

    CaptureScreenshotNow(); // nothing pending: nothing read
    EXPECT_EQ(gReads, 1);
}

// Where each message was logged from: "unit:line".
std::vector<std::string> gLocations;
void RecordLocation(const std::string&, std::string&, std::string&, int, std::string& file, int& line, int, int)
{
    gLocations.push_back(file + ":" + std::to_string(line));
}

TEST_F(CaptureScreenshotTest, FailuresAreLoggedAndClearTheRequest)
{
    gLocations.clear();
    {
        LogCapture log;
        // Stays installed through the second block, so gLocations gathers both failures in order.
        // Each block has a LogCapture of its own, which keeps the two counts apart.
        SetLogPreprocessCallback(&RecordLocation);
        gReadFails = true;
        QueueScreenshot("shot.png");
        CaptureScreenshotNow();
        EXPECT_EQ(log.CountContaining("Failed to capture screen shot"), 1u);
        EXPECT_FALSE(IsScreenshotPending());
        EXPECT_FALSE(fs::exists(gDocuments / "shot.png"));
    }
    {
        LogCapture log;
        gReadFails = false;
        QueueScreenshot("no-such-folder/shot.png");
        CaptureScreenshotNow();
        EXPECT_EQ(log.CountContaining("Failed to store screen shot"), 1u);
        EXPECT_FALSE(IsScreenshotPending());
        SetLogPreprocessCallback(nullptr);
    }
    EXPECT_EQ(gLocations, (std::vector<std::string>{"Runtime/Misc/CaptureScreenshot:148", "Runtime/Misc/CaptureScreenshot:108"}));
}

// A store that fails names the file and the system's reason, also when the
// bytes were taken by the stream and only their flush at the close failed
// (a small picture to a device that is full).
TEST_F(CaptureScreenshotTest, AFailedStoreNamesTheFileAndTheReason)
{
    struct Row
    {
        std::string path;
        const char* reason;
    };
    const Row rows[] = {
        {(gDocuments / "no-such-folder" / "shot.png").string(), "No such file or directory"},
        {"/dev/full", "No space left on device"},
    };
    for (const Row& row : rows)
    {
        LogCapture log;
        // Takes the path as it stands, while QueueScreenshot places a name below the documents
        // folder. That is how a row can name a device.
        QueueScreenshotPath(row.path);
        EXPECT_FALSE(CaptureScreenshotNow()) << row.path;
        EXPECT_EQ(log.CountContaining("Failed to store screen shot " + row.path + ": " + row.reason), 1u) << row.path;
    }
}
} // namespace
