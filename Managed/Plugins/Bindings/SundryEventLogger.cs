using VexelEngine;

// Logs every answer of the device-services plug-in while enabled.
public class SundryEventLogger : MonoBehaviour
{
    void OnEnable()
    {
        SundryManager.imagePickerDidCancelEvent += OnImagePickerDidCancel;
        SundryManager.imageSavedToDocumentsEvent += OnImageSavedToDocuments;
        SundryManager.alertViewClickedButtonEvent += OnAlertViewClickedButton;
        SundryManager.alertPromptCancelledEvent += OnAlertPromptCancelled;
        SundryManager.alertPromptEnteredTextEvent += OnAlertPromptEnteredText;
        SundryManager.alertPromptEnteredTwoTextsEvent += OnAlertPromptEnteredTwoTexts;
        SundryManager.remoteRegistrationDidSucceedEvent += OnRemoteRegistrationDidSucceed;
        SundryManager.remoteRegistrationDidFailEvent += OnRemoteRegistrationDidFail;
        SundryManager.pushServiceRegistrationDidSucceedEvent += OnPushServiceRegistrationDidSucceed;
        SundryManager.pushServiceRegistrationDidFailEvent += OnPushServiceRegistrationDidFail;
        SundryManager.mailComposerFinishedWithResultEvent += OnMailComposerFinishedWithResult;
        SundryManager.smsComposerFinishedWithResultEvent += OnSmsComposerFinishedWithResult;
    }

    void OnDisable()
    {
        SundryManager.imagePickerDidCancelEvent -= OnImagePickerDidCancel;
        SundryManager.imageSavedToDocumentsEvent -= OnImageSavedToDocuments;
        SundryManager.alertViewClickedButtonEvent -= OnAlertViewClickedButton;
        SundryManager.alertPromptCancelledEvent -= OnAlertPromptCancelled;
        SundryManager.alertPromptEnteredTextEvent -= OnAlertPromptEnteredText;
        SundryManager.alertPromptEnteredTwoTextsEvent -= OnAlertPromptEnteredTwoTexts;
        SundryManager.remoteRegistrationDidSucceedEvent -= OnRemoteRegistrationDidSucceed;
        SundryManager.remoteRegistrationDidFailEvent -= OnRemoteRegistrationDidFail;
        SundryManager.pushServiceRegistrationDidSucceedEvent -= OnPushServiceRegistrationDidSucceed;
        SundryManager.pushServiceRegistrationDidFailEvent -= OnPushServiceRegistrationDidFail;
        SundryManager.mailComposerFinishedWithResultEvent -= OnMailComposerFinishedWithResult;
        SundryManager.smsComposerFinishedWithResultEvent -= OnSmsComposerFinishedWithResult;
    }

    void OnImagePickerDidCancel()
    {
        Debug.Log("imagePickerDidCancelEvent");
    }

    void OnImageSavedToDocuments(string text)
    {
        Debug.Log("imageSavedToDocumentsEvent: " + text);
    }

    void OnAlertViewClickedButton(string text)
    {
        Debug.Log("alertViewClickedButtonEvent: " + text);
    }

    void OnAlertPromptCancelled()
    {
        Debug.Log("alertPromptCancelledEvent");
    }

    void OnAlertPromptEnteredText(string text)
    {
        Debug.Log("alertPromptEnteredTextEvent: " + text);
    }

    void OnAlertPromptEnteredTwoTexts(string first, string second)
    {
        Debug.Log("alertPromptEnteredTwoTextsEvent: " + first + ", " + second);
    }

    void OnRemoteRegistrationDidSucceed(string text)
    {
        Debug.Log("remoteRegistrationDidSucceedEvent: " + text);
    }

    void OnRemoteRegistrationDidFail(string text)
    {
        Debug.Log("remoteRegistrationDidFailEvent: " + text);
    }

    void OnPushServiceRegistrationDidSucceed()
    {
        Debug.Log("pushServiceRegistrationDidSucceedEvent");
    }

    void OnPushServiceRegistrationDidFail(string text)
    {
        Debug.Log("pushServiceRegistrationDidFailEvent: " + text);
    }

    void OnMailComposerFinishedWithResult(string text)
    {
        Debug.Log("mailComposerFinishedWithResultEvent: " + text);
    }

    void OnSmsComposerFinishedWithResult(string text)
    {
        Debug.Log("smsComposerFinishedWithResultEvent: " + text);
    }
}
