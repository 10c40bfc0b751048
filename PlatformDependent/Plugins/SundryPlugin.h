#pragma once
// The device-services plug-in on this system: what it can do locally (alerts
// in a message box, image sizes, the album folder, the badge, unzipping)
// and "not available" answers for the rest.
#include <string>

// "width,height" of a PNG or JPEG file read from its header ("%.0f,%.0f");
// "0,0" when there is no such file or it is neither.
std::string ImageSizeText(const std::string& path);

// Extracts every entry of the archive into the folder (made when missing).
// An archive with an entry whose name leaves the folder (absolute, or with a
// ".." part) is refused whole, before anything is written. False, with the
// cause logged, when anything fails.
bool UnzipArchive(const std::string& zipPath, const std::string& destinationFolder);

// The photo album: a folder inside the documents folder.
std::string GetPhotoAlbumFolder();

// Copies the picture into the album, whole, under its own name or, when the
// album has one of that name, a numbered one: the copy's path, or "" with
// why. Waits for the disk: the plug-in calls it on the writer thread.
std::string CopyImageToPhotoAlbum(const std::string& path, std::string& why);
