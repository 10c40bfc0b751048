using System;
using VexelEngine;

// The device-services plug-in's answers, turned into static events any
// script can subscribe to. The component lives on the object the plug-in
// answers to ("SundryManager"), which must be in a loaded scene.
public class SundryManager : MonoBehaviour
{
    public delegate void NoArgumentHandler();
    public delegate void TextHandler(string text);
    public delegate void TwoTextHandler(string first, string second);

    // Separates the two texts of the two-field prompt's answer.
    public const string TwoTextSeparator = "|||";

    static NoArgumentHandler s_imagePickerDidCancel;
    public static event NoArgumentHandler imagePickerDidCancelEvent
    {
        add { lock (typeof(SundryManager)) { s_imagePickerDidCancel = (NoArgumentHandler)Delegate.Combine(s_imagePickerDidCancel, value); } }
        remove { lock (typeof(SundryManager)) { s_imagePickerDidCancel = (NoArgumentHandler)Delegate.Remove(s_imagePickerDidCancel, value); } }
    }

    static TextHandler s_imageSavedToDocuments;
    public static event TextHandler imageSavedToDocumentsEvent
    {
        add { lock (typeof(SundryManager)) { s_imageSavedToDocuments = (TextHandler)Delegate.Combine(s_imageSavedToDocuments, value); } }
        remove { lock (typeof(SundryManager)) { s_imageSavedToDocuments = (TextHandler)Delegate.Remove(s_imageSavedToDocuments, value); } }
    }

    // The photo album's answer to a picture handed to it: the picture as
    // the album keeps it, or why it did not take it.
    static TextHandler s_imageSavedToPhotoAlbum;
    public static event TextHandler imageSavedToPhotoAlbumEvent
    {
        add { lock (typeof(SundryManager)) { s_imageSavedToPhotoAlbum = (TextHandler)Delegate.Combine(s_imageSavedToPhotoAlbum, value); } }
        remove { lock (typeof(SundryManager)) { s_imageSavedToPhotoAlbum = (TextHandler)Delegate.Remove(s_imageSavedToPhotoAlbum, value); } }
    }

    static TextHandler s_imageSaveToPhotoAlbumFailed;
    public static event TextHandler imageSaveToPhotoAlbumFailedEvent
    {
        add { lock (typeof(SundryManager)) { s_imageSaveToPhotoAlbumFailed = (TextHandler)Delegate.Combine(s_imageSaveToPhotoAlbumFailed, value); } }
        remove { lock (typeof(SundryManager)) { s_imageSaveToPhotoAlbumFailed = (TextHandler)Delegate.Remove(s_imageSaveToPhotoAlbumFailed, value); } }
    }

    static TextHandler s_alertViewClickedButton;
    public static event TextHandler alertViewClickedButtonEvent
    {
        add { lock (typeof(SundryManager)) { s_alertViewClickedButton = (TextHandler)Delegate.Combine(s_alertViewClickedButton, value); } }
        remove { lock (typeof(SundryManager)) { s_alertViewClickedButton = (TextHandler)Delegate.Remove(s_alertViewClickedButton, value); } }
    }

    static NoArgumentHandler s_alertPromptCancelled;
    public static event NoArgumentHandler alertPromptCancelledEvent
    {
        add { lock (typeof(SundryManager)) { s_alertPromptCancelled = (NoArgumentHandler)Delegate.Combine(s_alertPromptCancelled, value); } }
        remove { lock (typeof(SundryManager)) { s_alertPromptCancelled = (NoArgumentHandler)Delegate.Remove(s_alertPromptCancelled, value); } }
    }

    static TextHandler s_alertPromptEnteredText;
    public static event TextHandler alertPromptEnteredTextEvent
    {
        add { lock (typeof(SundryManager)) { s_alertPromptEnteredText = (TextHandler)Delegate.Combine(s_alertPromptEnteredText, value); } }
        remove { lock (typeof(SundryManager)) { s_alertPromptEnteredText = (TextHandler)Delegate.Remove(s_alertPromptEnteredText, value); } }
    }

    static TwoTextHandler s_alertPromptEnteredTwoTexts;
    public static event TwoTextHandler alertPromptEnteredTwoTextsEvent
    {
        add { lock (typeof(SundryManager)) { s_alertPromptEnteredTwoTexts = (TwoTextHandler)Delegate.Combine(s_alertPromptEnteredTwoTexts, value); } }
        remove { lock (typeof(SundryManager)) { s_alertPromptEnteredTwoTexts = (TwoTextHandler)Delegate.Remove(s_alertPromptEnteredTwoTexts, value); } }
    }

    static TextHandler s_remoteRegistrationDidSucceed;
    public static event TextHandler remoteRegistrationDidSucceedEvent
    {
        add { lock (typeof(SundryManager)) { s_remoteRegistrationDidSucceed = (TextHandler)Delegate.Combine(s_remoteRegistrationDidSucceed, value); } }
        remove { lock (typeof(SundryManager)) { s_remoteRegistrationDidSucceed = (TextHandler)Delegate.Remove(s_remoteRegistrationDidSucceed, value); } }
    }

    static TextHandler s_remoteRegistrationDidFail;
    public static event TextHandler remoteRegistrationDidFailEvent
    {
        add { lock (typeof(SundryManager)) { s_remoteRegistrationDidFail = (TextHandler)Delegate.Combine(s_remoteRegistrationDidFail, value); } }
        remove { lock (typeof(SundryManager)) { s_remoteRegistrationDidFail = (TextHandler)Delegate.Remove(s_remoteRegistrationDidFail, value); } }
    }

    static NoArgumentHandler s_pushServiceRegistrationDidSucceed;
    public static event NoArgumentHandler pushServiceRegistrationDidSucceedEvent
    {
        add { lock (typeof(SundryManager)) { s_pushServiceRegistrationDidSucceed = (NoArgumentHandler)Delegate.Combine(s_pushServiceRegistrationDidSucceed, value); } }
        remove { lock (typeof(SundryManager)) { s_pushServiceRegistrationDidSucceed = (NoArgumentHandler)Delegate.Remove(s_pushServiceRegistrationDidSucceed, value); } }
    }

    static TextHandler s_pushServiceRegistrationDidFail;
    public static event TextHandler pushServiceRegistrationDidFailEvent
    {
        add { lock (typeof(SundryManager)) { s_pushServiceRegistrationDidFail = (TextHandler)Delegate.Combine(s_pushServiceRegistrationDidFail, value); } }
        remove { lock (typeof(SundryManager)) { s_pushServiceRegistrationDidFail = (TextHandler)Delegate.Remove(s_pushServiceRegistrationDidFail, value); } }
    }

    static TextHandler s_mailComposerFinishedWithResult;
    public static event TextHandler mailComposerFinishedWithResultEvent
    {
        add { lock (typeof(SundryManager)) { s_mailComposerFinishedWithResult = (TextHandler)Delegate.Combine(s_mailComposerFinishedWithResult, value); } }
        remove { lock (typeof(SundryManager)) { s_mailComposerFinishedWithResult = (TextHandler)Delegate.Remove(s_mailComposerFinishedWithResult, value); } }
    }

    static TextHandler s_smsComposerFinishedWithResult;
    public static event TextHandler smsComposerFinishedWithResultEvent
    {
        add { lock (typeof(SundryManager)) { s_smsComposerFinishedWithResult = (TextHandler)Delegate.Combine(s_smsComposerFinishedWithResult, value); } }
        remove { lock (typeof(SundryManager)) { s_smsComposerFinishedWithResult = (TextHandler)Delegate.Remove(s_smsComposerFinishedWithResult, value); } }
    }

    void Awake()
    {
        gameObject.name = GetType().Name;
        DontDestroyOnLoad(this);
    }

    public void imagePickerDidCancel(string text)
    {
        NoArgumentHandler handler = s_imagePickerDidCancel;
        if (handler != null)
            handler();
    }

    public void imageSavedToDocuments(string text)
    {
        TextHandler handler = s_imageSavedToDocuments;
        if (handler != null)
            handler(text);
    }

    public void imageSavedToPhotoAlbum(string text)
    {
        TextHandler handler = s_imageSavedToPhotoAlbum;
        if (handler != null)
            handler(text);
    }

    public void imageSaveToPhotoAlbumFailed(string text)
    {
        TextHandler handler = s_imageSaveToPhotoAlbumFailed;
        if (handler != null)
            handler(text);
    }

    public void alertViewClickedButton(string text)
    {
        TextHandler handler = s_alertViewClickedButton;
        if (handler != null)
            handler(text);
    }

    public void alertPromptCancelled(string text)
    {
        NoArgumentHandler handler = s_alertPromptCancelled;
        if (handler != null)
            handler();
    }

    // One text, or two joined by the separator; any other count of parts
    // raises nothing.
    public void alertPromptEnteredText(string text)
    {
        string[] parts = text.Split(new string[] { TwoTextSeparator }, StringSplitOptions.None);
        if (parts.Length == 1)
        {
            TextHandler handler = s_alertPromptEnteredText;
            if (handler != null)
                handler(parts[0]);
        }
        else if (parts.Length == 2)
        {
            TwoTextHandler handler = s_alertPromptEnteredTwoTexts;
            if (handler != null)
                handler(parts[0], parts[1]);
        }
    }

    public void remoteRegistrationDidSucceed(string text)
    {
        TextHandler handler = s_remoteRegistrationDidSucceed;
        if (handler != null)
            handler(text);
    }

    public void remoteRegistrationDidFail(string text)
    {
        TextHandler handler = s_remoteRegistrationDidFail;
        if (handler != null)
            handler(text);
    }

    public void pushServiceRegistrationDidSucceed(string text)
    {
        NoArgumentHandler handler = s_pushServiceRegistrationDidSucceed;
        if (handler != null)
            handler();
    }

    public void pushServiceRegistrationDidFail(string text)
    {
        TextHandler handler = s_pushServiceRegistrationDidFail;
        if (handler != null)
            handler(text);
    }

    public void mailComposerFinishedWithResult(string text)
    {
        TextHandler handler = s_mailComposerFinishedWithResult;
        if (handler != null)
            handler(text);
    }

    public void smsComposerFinishedWithResult(string text)
    {
        TextHandler handler = s_smsComposerFinishedWithResult;
        if (handler != null)
            handler(text);
    }

    // Downloads the url and hands its texture to onTexture; a failed
    // download calls only onError (when given) with the error.
    public static System.Collections.IEnumerator TextureFromUrl(string url, Action<Texture2D> onTexture, Action<string> onError)
    {
        return new TextureFromUrlRoutine(url, onTexture, onError);
    }
}
