/*
 * Turns a stored request into a PNG of the finished frame. Queueing keeps just a path in
 * gPendingPath; the later CaptureScreenshotNow takes it, asks for the window rectangle, reads its
 * RGBA pixels and passes them to WriteScreenshot, which drops the alpha, encodes and stores the
 * file. Rectangle, pixels and file writing go through replaceable functions, with the defaults
 * used where none is set. Failures are logged and returned as false, and the request is not
 * retried.
 */
#include "Runtime/Misc/CaptureScreenshot.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Utilities/DurableFile.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <cstring>
#include <memory>
#include <vector>

namespace
{
// Null means no request; a queued empty path is still a request.
std::unique_ptr<std::string> gPendingPath;
// Kept as a pointer, not copied, so the installed source must outlive its use here. Either of its
// functions may be null, which selects the default for that one alone.
const ScreenshotSource* gSource = nullptr;
ScreenshotFileWriter gFileWriter = nullptr;

// A relative path is taken from the engine's current folder, as every file
// of the engine is.
int WritePictureWhole(const std::string& path, const void* data, size_t size)
{
    return WriteDurableFile(PathToAbsolutePath(path), data, size);
}

// Without a screen manager the size is zero, which CaptureScreenshotNow treats as a failed
// capture.
void DefaultWindowRect(float& x, float& y, float& width, float& height)
{
    x = 0.0f;
    y = 0.0f;
    ScreenManager* screen = GetScreenManagerPtr();
    width = screen ? float(screen->GetWidth()) : 0.0f;
    height = screen ? float(screen->GetHeight()) : 0.0f;
}

bool DefaultReadPixels(int x, int y, int width, int height, uint8_t* rgba)
{
    GfxDevice* device = GetGfxDevicePtr();
    return device && device->ReadPixels(x, y, width, height, rgba);
}

// False with the system's reason (0 when the picture could not be encoded).
bool WriteScreenshot(const std::string& path, Image& image, int& reason)
{
    reason = 0;
    // The alpha of the framebuffer means nothing on screen.
    Image rgb;
    rgb.Reformat(image, image.GetWidth(), image.GetHeight(), kTexFormatRGB24, kImageBlitCopy);
    std::vector<uint8_t> png;
    if (!rgb.IsValid() || !ConvertImageToPNGBuffer(rgb, png))
        return false;
    reason = (gFileWriter ? gFileWriter : WritePictureWhole)(path, png.data(), png.size());
    return reason == 0;
}
} // namespace

void QueueScreenshot(const std::string& fileName)
{
    QueueScreenshotPath(AppendPathName(GetPersistentDataPath(), fileName));
}

void QueueScreenshotPath(const std::string& path)
{
    gPendingPath = std::make_unique<std::string>(path);
}

bool IsScreenshotPending()
{
    return gPendingPath != nullptr;
}

bool CaptureScreenshotNow()
{
    if (!gPendingPath)
        return false;
    // Moving the path out first empties gPendingPath, so the exits below leave the request cleared
    // whatever happens.
    std::unique_ptr<std::string> path = std::move(gPendingPath);

    float fx = 0, fy = 0, fw = 0, fh = 0;
    (gSource && gSource->getWindowRect ? gSource->getWindowRect : DefaultWindowRect)(fx, fy, fw, fh);
    const int x = int(fx), y = int(fy), width = int(fw), height = int(fh);

    std::unique_ptr<Image> image;
    bool read = false;
    if (width > 0 && height > 0)
    {
        image = std::make_unique<Image>(width, height, kTexFormatRGBA32);
        if (image->IsValid())
            read = (gSource && gSource->readPixels ? gSource->readPixels : DefaultReadPixels)(x, y, width, height,
                                                                                           image->GetImageData());
    }
    // Also reached with an empty rectangle or an invalid image: read then stays false without a
    // read being attempted.
    if (!read)
    {
        LOG_AT_UNIT("Failed to capture screen shot", kError, "Runtime/Misc/CaptureScreenshot", 148, 0);
        return false;
    }
    int reason = 0;
    if (!WriteScreenshot(*path, *image, reason))
    {
        LOG_AT_UNIT("Failed to store screen shot " + *path + ": " + (reason != 0 ? std::strerror(reason) : "the picture could not be encoded"),
                    kError, "Runtime/Misc/CaptureScreenshot", 108, 0);
        return false;
    }
    return true;
}

void SetScreenshotSource(const ScreenshotSource* source)
{
    gSource = source;
}

void SetScreenshotFileWriter(ScreenshotFileWriter writer)
{
    gFileWriter = writer;
}
