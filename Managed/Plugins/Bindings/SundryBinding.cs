using System;
using System.Collections;
using System.Globalization;
using System.IO;
using System.Runtime.InteropServices;
using VexelEngine;

// The device-services plug-in: alerts, prompts, composers, the photo picker
// and album, push registration, the badge, unzipping. Off the device no
// native function is called and each operation returns its fixed default.
public class SundryBinding
{
    [DllImport("__Internal")] static extern string _sundryGetCurrentLanguage();
    [DllImport("__Internal")] static extern string _sundryGetLocalizedString(string key, string defaultText);
    [DllImport("__Internal")] static extern void _sundryShowAlertWithTitleMessageAndButton(string title, string message, string buttonTitle);
    [DllImport("__Internal")] static extern void _sundryShowAlertWithTitleMessageAndButtons(string title, string message, string cancelButtonTitle, string otherButtonTitle);
    [DllImport("__Internal")] static extern void _sundrySetPromptColors(uint borderColor, uint gradientStopOne, uint gradientStopTwo);
    [DllImport("__Internal")] static extern void _sundryShowPromptWithOneField(string title, string message, string placeholder, bool autocorrect);
    [DllImport("__Internal")] static extern void _sundryShowPromptWithTwoFields(string title, string message, string placeholder1, string placeholder2, bool autocorrect);
    [DllImport("__Internal")] static extern void _sundryShowWebPage(string url);
    [DllImport("__Internal")] [return: MarshalAs(UnmanagedType.I1)] static extern bool _sundryIsEmailAvailable();
    [DllImport("__Internal")] [return: MarshalAs(UnmanagedType.I1)] static extern bool _sundryIsSMSAvailable();
    [DllImport("__Internal")] static extern void _sundryShowMailComposer(string toAddress, string subject, string body, bool isHTML);
    [DllImport("__Internal")] static extern void _sundryShowMailComposerWithAttachment(string filePath, string mimeType, string attachmentName, string toAddress, string subject, string body, bool isHTML);
    [DllImport("__Internal")] static extern void _sundryShowSMSComposer(string body);
    [DllImport("__Internal")] static extern void _sundryShowActivityView();
    [DllImport("__Internal")] static extern void _sundryHideActivityView();
    [DllImport("__Internal")] static extern void _sundryShowBezelActivityViewWithLabel(string label);
    [DllImport("__Internal")] static extern void _sundryShowBezelActivityViewWithImage(string label, string imagePath);
    [DllImport("__Internal")] static extern void _sundryAskForReview(int launchCount, float hoursBetweenPrompts, string title, string message, string storeUrl);
    [DllImport("__Internal")] static extern void _sundryAskForReviewImmediately(string title, string message, string storeUrl);
    [DllImport("__Internal")] static extern void _sundryPromptForPhoto(float scale);
    [DllImport("__Internal")] static extern void _sundryResizeImageAtPath(string path, float width, float height);
    [DllImport("__Internal")] static extern string _sundryGetImageSize(string path);
    [DllImport("__Internal")] static extern void _sundrySaveImageToPhotoAlbum(string path);
    [DllImport("__Internal")] static extern void _sundrySetPushServiceCredentials(string appKey, string appSecret);
    [DllImport("__Internal")] static extern void _sundryRegisterForRemoteNotifications(int types);
    [DllImport("__Internal")] static extern int _sundryGetEnabledRemoteNotificationTypes();
    [DllImport("__Internal")] static extern int _sundryGetBadgeCount();
    [DllImport("__Internal")] static extern void _sundrySetBadgeCount(int count);
    [DllImport("__Internal")] [return: MarshalAs(UnmanagedType.I1)] static extern bool _sundryUnzipFile(string zipPath, string destinationFolder);
    [DllImport("__Internal")] static extern int _sundryGetStatusBarOrientation();

    public static string GetCurrentLanguage()
    {
        if (BindingPlatform.OnDevice)
            return _sundryGetCurrentLanguage();
        return PluginTexts.OffDeviceLanguage;
    }

    public static string GetLocalizedString(string key, string defaultText)
    {
        if (BindingPlatform.OnDevice)
            return _sundryGetLocalizedString(key, defaultText);
        return "";
    }

    public static void ShowAlertWithTitleMessageAndButton(string title, string message, string buttonTitle)
    {
        if (BindingPlatform.OnDevice)
            _sundryShowAlertWithTitleMessageAndButton(title, message, buttonTitle);
    }

    public static void ShowAlertWithTitleMessageAndButtons(string title, string message, string cancelButtonTitle, string otherButtonTitle)
    {
        if (BindingPlatform.OnDevice)
            _sundryShowAlertWithTitleMessageAndButtons(title, message, cancelButtonTitle, otherButtonTitle);
    }

    public static void SetPromptColors(uint borderColor, uint gradientStopOne, uint gradientStopTwo)
    {
        if (BindingPlatform.OnDevice)
            _sundrySetPromptColors(borderColor, gradientStopOne, gradientStopTwo);
    }

    public static void ShowPromptWithOneField(string title, string message, string placeholder, bool autocorrect)
    {
        if (BindingPlatform.OnDevice)
            _sundryShowPromptWithOneField(title, message, placeholder, autocorrect);
    }

    public static void ShowPromptWithTwoFields(string title, string message, string placeholder1, string placeholder2, bool autocorrect)
    {
        if (BindingPlatform.OnDevice)
            _sundryShowPromptWithTwoFields(title, message, placeholder1, placeholder2, autocorrect);
    }

    public static void ShowWebPage(string url)
    {
        if (BindingPlatform.OnDevice)
            _sundryShowWebPage(url);
    }

    public static bool IsEmailAvailable()
    {
        if (BindingPlatform.OnDevice)
            return _sundryIsEmailAvailable();
        return false;
    }

    public static bool IsSMSAvailable()
    {
        if (BindingPlatform.OnDevice)
            return _sundryIsSMSAvailable();
        return false;
    }

    public static void ShowMailComposer(string toAddress, string subject, string body, bool isHTML)
    {
        if (BindingPlatform.OnDevice)
            _sundryShowMailComposer(toAddress, subject, body, isHTML);
    }

    public static void ShowMailComposerWithAttachment(string filePath, string mimeType, string attachmentName, string toAddress, string subject, string body, bool isHTML)
    {
        if (BindingPlatform.OnDevice)
            _sundryShowMailComposerWithAttachment(filePath, mimeType, attachmentName, toAddress, subject, body, isHTML);
    }

    public static void ShowSMSComposer(string body)
    {
        if (BindingPlatform.OnDevice)
            _sundryShowSMSComposer(body);
    }

    public static void ShowActivityView()
    {
        if (BindingPlatform.OnDevice)
            _sundryShowActivityView();
    }

    public static void HideActivityView()
    {
        if (BindingPlatform.OnDevice)
            _sundryHideActivityView();
    }

    public static void ShowBezelActivityViewWithLabel(string label)
    {
        if (BindingPlatform.OnDevice)
            _sundryShowBezelActivityViewWithLabel(label);
    }

    public static void ShowBezelActivityViewWithImage(string label, string imagePath)
    {
        if (BindingPlatform.OnDevice)
            _sundryShowBezelActivityViewWithImage(label, imagePath);
    }

    public static void AskForReview(int launchCount, float hoursBetweenPrompts, string title, string message, string storeUrl)
    {
        if (BindingPlatform.OnDevice)
            _sundryAskForReview(launchCount, hoursBetweenPrompts, title, message, storeUrl);
    }

    public static void AskForReviewImmediately(string title, string message, string storeUrl)
    {
        if (BindingPlatform.OnDevice)
            _sundryAskForReviewImmediately(title, message, storeUrl);
    }

    public static void PromptForPhoto(float scale)
    {
        if (BindingPlatform.OnDevice)
            _sundryPromptForPhoto(scale);
    }

    public static void ResizeImageAtPath(string path, float width, float height)
    {
        if (BindingPlatform.OnDevice)
            _sundryResizeImageAtPath(path, width, height);
    }

    public static Vector2 GetImageSize(string path)
    {
        if (BindingPlatform.OnDevice)
            return ImageSizeFromText(_sundryGetImageSize(path));
        return new Vector2(0f, 0f);
    }

    // "width,height" as the native side writes it; any other number of parts
    // is (0, 0).
    public static Vector2 ImageSizeFromText(string text)
    {
        string[] parts = text.Split(',');
        if (parts.Length != 2)
            return new Vector2(0f, 0f);
        return new Vector2(float.Parse(parts[0], CultureInfo.InvariantCulture), float.Parse(parts[1], CultureInfo.InvariantCulture));
    }

    // The copy waits for the disk, so the album answers later through the
    // manager (imageSavedToPhotoAlbum or imageSaveToPhotoAlbumFailed); off
    // the device nothing is called and nothing answers.
    public static void SaveImageToPhotoAlbum(string path)
    {
        if (BindingPlatform.OnDevice)
            _sundrySaveImageToPhotoAlbum(path);
    }

    public static void SetPushServiceCredentials(string appKey, string appSecret)
    {
        if (BindingPlatform.OnDevice)
            _sundrySetPushServiceCredentials(appKey, appSecret);
    }

    public static void RegisterForRemoteNotifications(int types)
    {
        if (BindingPlatform.OnDevice)
            _sundryRegisterForRemoteNotifications(types);
    }

    public static int GetEnabledRemoteNotificationTypes()
    {
        if (BindingPlatform.OnDevice)
            return _sundryGetEnabledRemoteNotificationTypes();
        return 0;
    }

    public static int GetBadgeCount()
    {
        if (BindingPlatform.OnDevice)
            return _sundryGetBadgeCount();
        return 0;
    }

    public static void SetBadgeCount(int count)
    {
        if (BindingPlatform.OnDevice)
            _sundrySetBadgeCount(count);
    }

    public static bool UnzipFile(string zipPath, string destinationFolder)
    {
        if (BindingPlatform.OnDevice)
            return _sundryUnzipFile(zipPath, destinationFolder);
        return false;
    }

    // Captures a screenshot into fileName at the end of the frame and waits
    // until the file exists (at most 300 frames).
    public static IEnumerator TakeScreenshot(string fileName)
    {
        return new ScreenshotRoutine(fileName);
    }

    // On the device: the mail composer with a screenshot of now attached,
    // taken on the host behaviour.
    public static IEnumerator ShowMailComposerWithScreenshot(MonoBehaviour host, string toAddress, string subject, string body, bool isHTML)
    {
        return new MailWithScreenshotRoutine(host, toAddress, subject, body, isHTML);
    }

    public static int GetStatusBarOrientation()
    {
        if (BindingPlatform.OnDevice)
            return _sundryGetStatusBarOrientation();
        return 1;
    }
}
