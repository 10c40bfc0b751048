/*
 * Gives C callers a set of device services such as alerts, image sizes, unzipping, a photo album
 * and a badge count. An exported function first records its name and arguments through PluginCall,
 * then returns a result directly or reports an outcome by name to kManager through PluginAnswer.
 * Where the system lacks a service that has an outcome to report, the failed or cancelled answer
 * goes out during the call itself. Work on files sits in plain C++ functions that the exported
 * ones wrap after checking for null. Only the album copy leaves the calling thread, so its answer
 * can arrive after the call has returned.
 */
#include "PlatformDependent/Plugins/SundryPlugin.h"
#include "PlatformDependent/Linux/DeviceQueries.h"
#include "PlatformDependent/Plugins/NativePluginFunctions.h"
#include "PlatformDependent/Plugins/PluginSupport.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/StoredFiles.h"
#include "Runtime/Utilities/LogAssert.h"

#include <minizip/unzip.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;

namespace
{
    // Receiver named in the PluginAnswer calls below. The message names beside it are plain
    // strings matched at the other end, so a change to either has to be made on both sides.
    const char* const kManager = "SundryManager";
    const char* const kNotAvailable = "not available on this system";

    // Held in memory only, so the count starts at 0 in each run. It is atomic so that reads and
    // writes from different threads need no lock.
    std::atomic<int> gBadgeCount{0};
    // Guards the two strings below as a pair, so that a key is not seen beside the secret of
    // another call.
    Mutex gPushMutex;
    std::string gPushKey, gPushSecret;

    void Log(const std::string& what)
    {
        LogString("device services: " + what);
    }

    // Each byte is widened to uint32_t before the shift: as a promoted int, a first byte of 0x80
    // or more would be shifted into the sign bit. Bytes 00 00 02 80 give 2 * 256 + 128 = 640.
    uint32_t BigEndian32(const unsigned char* p)
    {
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
    }

    // Needs only the first 24 bytes: an 8-byte signature, the 4-byte length and 4-byte name of the
    // first chunk, then width and height. A shorter file fails the read. The outputs are written
    // only on success.
    bool PngSize(std::ifstream& file, uint32_t& width, uint32_t& height)
    {
        static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        unsigned char head[24];
        // An earlier failed read leaves the stream in a failed state in which seekg does nothing,
        // so the state is cleared before rewinding. This lets the two size readers be tried on one
        // stream in either order.
        file.clear();
        file.seekg(0);
        if (!file.read(reinterpret_cast<char*>(head), sizeof head))
            return false;
        // PNG requires IHDR to be the first chunk, so its name stands at offset 12, after the
        // signature and the chunk length.
        if (memcmp(head, kSignature, 8) != 0 || memcmp(head + 12, "IHDR", 4) != 0)
            return false;
        width = BigEndian32(head + 16);
        height = BigEndian32(head + 20);
        return true;
    }

    // Walks the JPEG segments up to the first frame header.
    bool JpegSize(std::ifstream& file, uint32_t& width, uint32_t& height)
    {
        // PngSize has already moved the stream, and has put it in a failed state if the file is
        // under 24 bytes, so it is reset here too.
        file.clear();
        file.seekg(0);
        unsigned char soi[2];
        if (!file.read(reinterpret_cast<char*>(soi), 2) || soi[0] != 0xFF || soi[1] != 0xD8)
            return false;
        for (;;)
        {
            // Each turn starts exactly on a segment's 0xFF. Another byte here means the walk has
            // lost its place, and the file is given up instead of searched for the next marker.
            int byte = file.get();
            if (byte == EOF)
                return false;
            if (byte != 0xFF)
                return false;
            int marker = file.get();
            // A marker may be preceded by extra 0xFF fill bytes: FF FF C0 is read as marker C0.
            while (marker == 0xFF)
                marker = file.get();
            if (marker == EOF)
                return false;
            // Markers without a length.
            if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
                continue;
            // At the end of the image or the start of the scan data no frame header has been met.
            // What follows a scan header is compressed data, which cannot be walked by segment
            // lengths.
            if (marker == 0xD9 || marker == 0xDA)
                return false;
            unsigned char length[2];
            if (!file.read(reinterpret_cast<char*>(length), 2))
                return false;
            // The length counts its own two bytes, so a value under 2 is impossible, and would
            // make the skip below go backwards.
            const int size = (length[0] << 8) | length[1];
            if (size < 2)
                return false;
            // Markers C0 to CF are frame headers except for three: C4 holds Huffman tables, C8 is
            // reserved and CC holds arithmetic coding conditions. Reading a size out of one of
            // those would give nonsense.
            const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
            if (frame)
            {
                unsigned char header[5];
                // Seven is the two length bytes plus the five read here: one of sample precision,
                // two of height, two of width.
                if (size < 7 || !file.read(reinterpret_cast<char*>(header), 5))
                    return false;
                // Height comes before width in a JPEG frame. Header 08 01 E0 02 80 gives height
                // 480 and width 640.
                height = (uint32_t(header[1]) << 8) | header[2];
                width = (uint32_t(header[3]) << 8) | header[4];
                return true;
            }
            // Two bytes of the segment were consumed with the length, so a size of 16 leaves 14 to
            // skip. A length that points past the end of the file is caught at the latest by the
            // next get, which returns EOF.
            file.seekg(size - 2, std::ios::cur);
            if (!file)
                return false;
        }
    }

    // A name is kept inside the destination when it is relative and none of
    // its parts is "..".
    bool StaysInside(const std::string& name)
    {
        // The leading separator matters because joining an fs::path with an absolute one drops the
        // left side, and the destination folder would vanish from the target.
        if (name.empty() || name[0] == '/' || name[0] == '\\')
            return false;
        size_t start = 0;
        // Both slashes count as separators. "a/../b" splits into "a", ".." and "b" and is refused,
        // while "a..b" is a single part and passes. With "dir/" the last turn looks at an empty
        // part, which is harmless.
        while (start <= name.size())
        {
            size_t end = name.find_first_of("/\\", start);
            if (end == std::string::npos)
                end = name.size();
            if (name.compare(start, end - start, "..") == 0 && end - start == 2)
                return false;
            start = end + 1;
        }
        return true;
    }

    // Shared ending of both mail composer calls: it logs the reason and sends the result "Failed",
    // so a caller waiting for the composer to finish gets its answer.
    bool MailAnswer(const char* what)
    {
        Log(std::string(what) + ": mail is " + kNotAvailable);
        PluginAnswer(kManager, "mailComposerFinishedWithResult", "Failed");
        return true;
    }
}

// Returns "width,height" in whole pixels, such as "640,480". A file that cannot be opened, or is
// neither a PNG nor a JPEG with a readable size, gives "0,0", so callers have no separate error to
// handle.
std::string ImageSizeText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    uint32_t width = 0, height = 0;
    if (!file || !(PngSize(file, width, height) || JpegSize(file, width, height)))
        return "0,0";
    char text[48];
    snprintf(text, sizeof text, "%.0f,%.0f", double(width), double(height));
    return text;
}

// Walks the archive twice: first to check the entry names, then to write. One bad name therefore
// refuses the archive before anything is created on disk. A failure in the second walk stops
// there, and entries extracted before it stay.
bool UnzipArchive(const std::string& zipPath, const std::string& destinationFolder)
{
    unzFile zip = unzOpen64(zipPath.c_str());
    if (zip == nullptr)
    {
        ErrorString("UnzipFile: cannot open the archive " + zipPath);
        return false;
    }
    // Closes the archive on each of the returns below, early ones included.
    struct Closer
    {
        unzFile zip;
        ~Closer() { unzClose(zip); }
    } closer{zip};

    std::vector<std::string> names;
    for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip))
    {
        unz_file_info64 info;
        char name[4096];
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
        {
            ErrorString("UnzipFile: damaged archive " + zipPath);
            return false;
        }
        if (info.size_filename >= sizeof name || !StaysInside(name))
        {
            ErrorString("UnzipFile: refused " + zipPath + ": the entry \"" + std::string(name) +
                        "\" would be written outside " + destinationFolder);
            return false;
        }
        names.push_back(name);
    }

    std::error_code error;
    fs::create_directories(destinationFolder, error);
    size_t index = 0;
    // Both walks go through the same handle in the same order, so names[index] belongs to the
    // current entry. The increment must stay beside unzGoToNextFile: the continue for folders
    // relies on both happening together.
    for (int status = unzGoToFirstFile(zip); status == UNZ_OK && index < names.size(); status = unzGoToNextFile(zip), ++index)
    {
        const std::string& name = names[index];
        const fs::path target = fs::path(destinationFolder) / name;
        // A trailing separator marks a folder entry, which has no data to extract. Calling back()
        // is valid because StaysInside refused empty names in the first walk.
        if (name.back() == '/' || name.back() == '\\')
        {
            fs::create_directories(target, error);
            continue;
        }
        // Archives need not list a folder before the files in it, or at all, so the parent is made
        // for each file. The error_code overload keeps a failure from throwing.
        fs::create_directories(target.parent_path(), error);
        if (unzOpenCurrentFile(zip) != UNZ_OK)
        {
            ErrorString("UnzipFile: cannot read the entry " + name + " of " + zipPath);
            return false;
        }
        // Each file is put in place whole, once all of it was read and
        // checked: a damaged entry or a full disk leaves the file that was
        // there and no part of the new one.
        DurableFile out;
        bool ok = out.Begin(target.string()) == 0;
        char buffer[16384];
        for (;;)
        {
            // Returns the number of bytes read, 0 at the end of the entry and a negative value on
            // an error. After a failed write the loop still reads to the end, but writes nothing
            // more.
            const int read = unzReadCurrentFile(zip, buffer, sizeof buffer);
            if (read < 0)
                ok = false;
            if (read <= 0)
                break;
            if (ok && out.Write(buffer, size_t(read)) != 0)
                ok = false;
        }
        // The entry's checksum is compared here.
        if (unzCloseCurrentFile(zip) != UNZ_OK)
            ok = false;
        // Must come after the entry is closed, since only then is the checksum result known.
        // Without Commit the new file does not take the target's name.
        if (ok && out.Commit() != 0)
            ok = false;
        if (!ok)
        {
            ErrorString("UnzipFile: could not extract " + name + " of " + zipPath + " into " + destinationFolder);
            return false;
        }
    }
    return true;
}

std::string GetPhotoAlbumFolder()
{
    return GetDocumentsPath() + "/Photo Album";
}

// Returns the path the picture got in the album, or an empty string with the reason in why. On
// success why is left untouched.
std::string CopyImageToPhotoAlbum(const std::string& path, std::string& why)
{
    std::string bytes;
    if (const int error = ReadStoredFile(path, bytes))
    {
        why = "could not read " + path + ": " + StoredFileError(error);
        return std::string();
    }
    // The copy is written whole (a full disk leaves no part of a picture),
    // and a picture already in the album is kept: the copy gets a number.
    // What a copy killed on its way left (where the system has no unnamed
    // files, a hidden name) would stay for good: a later copy has a name of
    // its own. Only the hidden names the writer made go: anything else in
    // the album is a person's.
    const fs::path folder = GetPhotoAlbumFolder();
    RemoveStaleHiddenFiles(folder.string());
    const fs::path source(path);
    DurableFileOptions options;
    options.makeFolders = 0777;
    // A name already taken then comes back as EEXIST, which the numbering loop below depends on.
    options.replace = false;
    fs::path target = folder / source.filename();
    DurableResult copied;
    // Set beforehand so that the loop condition lets the first attempt through.
    copied.error = EEXIST;
    // The plain name is tried first, then numbers from 2 up: cat.png, "cat 2.png", "cat 3.png".
    // Letting the save itself detect a taken name leaves no gap between a check and the write. An
    // error other than EEXIST ends the loop at once, as another name would not help.
    for (int n = 2; !copied.InPlace() && copied.error == EEXIST && n < 100000; ++n)
    {
        copied = SaveDurableFile(target.string(), bytes.data(), bytes.size(), options);
        if (!copied.InPlace() && copied.error == EEXIST)
            target = folder / (source.stem().string() + " " + std::to_string(n) + source.extension().string());
    }
    if (!copied.InPlace())
    {
        why = "could not copy " + source.string() + " to " + target.string() + ": " + std::strerror(copied.error);
        return std::string();
    }
    // The picture is in the album, whole: it is saved, and said so; only
    // the folder's new name may not have reached the disk yet.
    if (copied.outcome == kDurableInPlace)
        ErrorString("the photo album took " + target.string() + " but could not force its folder to the disk: " +
                    std::strerror(copied.error));
    return target.string();
}

extern "C" {

// The first language in the list is the preferred one; an empty list falls back to "en".
char* _sundryGetCurrentLanguage()
{
    PluginCall("_sundryGetCurrentLanguage");
    const std::vector<std::string> languages = GetPreferredLanguagesFromEnvironment();
    return PluginResultString(languages.empty() ? "en" : languages[0]);
}

char* _sundryGetLocalizedString(const char* key, const char* defaultText)
{
    PluginCall("_sundryGetLocalizedString").Arg(key).Arg(defaultText);
    // No localization table: the default text stands.
    return defaultText ? PluginResultString(defaultText) : nullptr;
}

void _sundryShowAlertWithTitleMessageAndButton(const char* title, const char* message, const char* buttonTitle)
{
    PluginCall("_sundryShowAlertWithTitleMessageAndButton").Arg(title).Arg(message).Arg(buttonTitle);
    const std::vector<std::string> buttons = {PluginArgument(buttonTitle)};
    // The result is used as an index into buttons, and the answer carries the title of the pressed
    // button, not its number.
    const int pressed = PluginShowBox("alert", PluginArgument(title), PluginArgument(message), buttons, 0);
    PluginAnswer(kManager, "alertViewClickedButton", buttons[pressed]);
}

void _sundryShowAlertWithTitleMessageAndButtons(const char* title, const char* message, const char* cancelButtonTitle,
                                                const char* otherButtonTitle)
{
    PluginCall("_sundryShowAlertWithTitleMessageAndButtons").Arg(title).Arg(message).Arg(cancelButtonTitle).Arg(otherButtonTitle);
    // The cancel title is always at index 0, the second title, if given, at 1. Only a null second
    // title leaves the button out; an empty string still adds one.
    std::vector<std::string> buttons = {PluginArgument(cancelButtonTitle)};
    // An alert without a second title has the cancel button alone.
    if (otherButtonTitle)
        buttons.push_back(otherButtonTitle);
    const int pressed = PluginShowBox("alert", PluginArgument(title), PluginArgument(message), buttons, 0);
    PluginAnswer(kManager, "alertViewClickedButton", buttons[pressed]);
}

void _sundrySetPromptColors(uint32_t borderColor, uint32_t gradientStopOne, uint32_t gradientStopTwo)
{
    // Arg gets the colours as int, so one with the top bit set arrives negative: 0xFF000000
    // becomes -16777216.
    PluginCall("_sundrySetPromptColors").Arg(int(borderColor)).Arg(int(gradientStopOne)).Arg(int(gradientStopTwo));
}

// Answers as if the user had cancelled, so the caller's prompt flow ends instead of waiting for
// text that cannot be typed.
void _sundryShowPromptWithOneField(const char* title, const char* message, const char* placeholder, bool autocorrect)
{
    PluginCall("_sundryShowPromptWithOneField").Arg(title).Arg(message).Arg(placeholder).Arg(autocorrect);
    Log("text prompts are " + std::string(kNotAvailable) + ": \"" + PluginArgument(title) + "\" cancelled");
    PluginAnswer(kManager, "alertPromptCancelled", "");
}

void _sundryShowPromptWithTwoFields(const char* title, const char* message, const char* placeholder1,
                                    const char* placeholder2, bool autocorrect)
{
    PluginCall("_sundryShowPromptWithTwoFields").Arg(title).Arg(message).Arg(placeholder1).Arg(placeholder2).Arg(autocorrect);
    Log("text prompts are " + std::string(kNotAvailable) + ": \"" + PluginArgument(title) + "\" cancelled");
    PluginAnswer(kManager, "alertPromptCancelled", "");
}

void _sundryShowWebPage(const char* url)
{
    PluginCall("_sundryShowWebPage").Arg(url);
    OpenURLWithSystem(PluginArgument(url));
}

bool _sundryIsEmailAvailable()
{
    PluginCall("_sundryIsEmailAvailable");
    return false;
}

bool _sundryIsSMSAvailable()
{
    PluginCall("_sundryIsSMSAvailable");
    return false;
}

void _sundryShowMailComposer(const char* toAddress, const char* subject, const char* body, bool isHTML)
{
    PluginCall("_sundryShowMailComposer").Arg(toAddress).Arg(subject).Arg(body).Arg(isHTML);
    MailAnswer("mail composer");
}

void _sundryShowMailComposerWithAttachment(const char* filePath, const char* mimeType, const char* attachmentName,
                                           const char* toAddress, const char* subject, const char* body, bool isHTML)
{
    PluginCall("_sundryShowMailComposerWithAttachment")
        .Arg(filePath).Arg(mimeType).Arg(attachmentName).Arg(toAddress).Arg(subject).Arg(body).Arg(isHTML);
    std::error_code error;
    // The error_code overload returns false when the path cannot be examined, so that case is
    // treated like a missing file and does not throw. No result message is sent on this branch,
    // only the log line.
    if (filePath == nullptr || !fs::exists(filePath, error))
    {
        Log("mail composer: no attachment at " + PluginArgument(filePath) + ", nothing shown");
        return;
    }
    MailAnswer("mail composer");
}

void _sundryShowSMSComposer(const char* body)
{
    PluginCall("_sundryShowSMSComposer").Arg(body);
    Log(std::string("text messages are ") + kNotAvailable);
    PluginAnswer(kManager, "smsComposerFinishedWithResult", "Failed");
}

// The activity view calls from here to the bezel ones display nothing and send no answer.
void _sundryShowActivityView()
{
    PluginCall("_sundryShowActivityView");
}

void _sundryHideActivityView()
{
    PluginCall("_sundryHideActivityView");
}

void _sundryShowBezelActivityViewWithLabel(const char* label)
{
    PluginCall("_sundryShowBezelActivityViewWithLabel").Arg(label);
}

void _sundryShowBezelActivityViewWithImage(const char* label, const char* imagePath)
{
    PluginCall("_sundryShowBezelActivityViewWithImage").Arg(label).Arg(imagePath);
}

// The launch count and the hours are recorded but not compared with anything, and no prompt
// follows.
void _sundryAskForReview(int launchCount, float hoursBetweenPrompts, const char* title, const char* message,
                         const char* storeUrl)
{
    PluginCall("_sundryAskForReview").Arg(launchCount).Arg(hoursBetweenPrompts).Arg(title).Arg(message).Arg(storeUrl);
}

void _sundryAskForReviewImmediately(const char* title, const char* message, const char* storeUrl)
{
    PluginCall("_sundryAskForReviewImmediately").Arg(title).Arg(message).Arg(storeUrl);
    Log("review prompt \"" + PluginArgument(title) + "\": " + PluginArgument(storeUrl));
}

void _sundryPromptForPhoto(float scale)
{
    PluginCall("_sundryPromptForPhoto").Arg(scale);
    Log(std::string("the photo picker is ") + kNotAvailable + ": cancelled");
    PluginAnswer(kManager, "imagePickerDidCancel", "");
}

// The file is not touched and no answer is sent, so a later _sundryGetImageSize still reports the
// old size.
void _sundryResizeImageAtPath(const char* path, float width, float height)
{
    PluginCall("_sundryResizeImageAtPath").Arg(path).Arg(width).Arg(height);
    Log("resizing images is " + std::string(kNotAvailable) + ": " + PluginArgument(path) + " left as it is");
}

char* _sundryGetImageSize(const char* path)
{
    PluginCall("_sundryGetImageSize").Arg(path);
    return PluginResultString(path ? ImageSizeText(path) : "0,0");
}

void _sundrySaveImageToPhotoAlbum(const char* path)
{
    PluginCall("_sundrySaveImageToPhotoAlbum").Arg(path);
    std::error_code error;
    // Checked on the calling thread, so a missing file is answered before this function returns. A
    // folder or other non-regular file counts as missing.
    if (path == nullptr || !fs::is_regular_file(path, error))
    {
        const std::string why = "no image at " + PluginArgument(path);
        ErrorString("SaveImageToPhotoAlbum: " + why);
        PluginAnswer(kManager, "imageSaveToPhotoAlbumFailed", why);
        return;
    }
    // The copy is forced to the disk, which may take long: it is made on the
    // stored files' writer thread and answered from there, so no frame
    // waits for it. A quit waits for it as for any save.
    RunOnBackgroundWriter([source = fs::path(path)] {
        std::string why;
        const std::string saved = CopyImageToPhotoAlbum(source.string(), why);
        if (saved.empty())
        {
            Log("the photo album did not take " + source.string() + ": " + why);
            PluginAnswer(kManager, "imageSaveToPhotoAlbumFailed", why);
        }
        else
            PluginAnswer(kManager, "imageSavedToPhotoAlbum", saved);
    });
}

void _sundrySetPushServiceCredentials(const char* appKey, const char* appSecret)
{
    PluginCall("_sundrySetPushServiceCredentials").Arg(appKey).Arg(appSecret);
    MutexAutoLock lock(gPushMutex);
    gPushKey = PluginArgument(appKey);
    gPushSecret = PluginArgument(appSecret);
}

// Registration reports failure straight away, in keeping with the 0 enabled types returned below.
void _sundryRegisterForRemoteNotifications(int types)
{
    PluginCall("_sundryRegisterForRemoteNotifications").Arg(types);
    PluginAnswer(kManager, "remoteRegistrationDidFail", std::string("remote notifications are ") + kNotAvailable);
}

int _sundryGetEnabledRemoteNotificationTypes()
{
    PluginCall("_sundryGetEnabledRemoteNotificationTypes");
    return 0;
}

int _sundryGetBadgeCount()
{
    PluginCall("_sundryGetBadgeCount");
    return gBadgeCount.load();
}

void _sundrySetBadgeCount(int count)
{
    PluginCall("_sundrySetBadgeCount").Arg(count);
    gBadgeCount.store(count);
}

bool _sundryUnzipFile(const char* zipPath, const char* destinationFolder)
{
    PluginCall("_sundryUnzipFile").Arg(zipPath).Arg(destinationFolder);
    // Checked before the call because building a std::string from a null pointer is undefined. The
    // extraction then runs on the calling thread and has finished, or failed, when this returns.
    if (zipPath == nullptr || destinationFolder == nullptr)
        return false;
    return UnzipArchive(zipPath, destinationFolder);
}

int _sundryGetStatusBarOrientation()
{
    PluginCall("_sundryGetStatusBarOrientation");
    return 1;
}
}
