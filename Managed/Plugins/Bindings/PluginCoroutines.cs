using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using VexelEngine;

// The plug-in module's coroutines as the enumerators the scheduler steps:
// state 0 before the first step, -1 when finished or disposed, otherwise the
// wait it is in. None can be reset.
public abstract class PluginRoutine : IEnumerator<object>
{
    protected int state;
    protected object current;

    public object Current
    {
        get { return current; }
    }

    public abstract bool MoveNext();

    public virtual void Dispose()
    {
        state = -1;
    }

    public void Reset()
    {
        throw new NotSupportedException();
    }
}

// Captures a screenshot at the end of the frame and waits, a frame a try
// and at most 300 tries, until its file exists in the persistent data folder.
public class ScreenshotRoutine : PluginRoutine
{
    public const int MaximumTries = 300;

    readonly string m_FileName;
    string m_Path;
    int m_Tries;

    public ScreenshotRoutine(string fileName)
    {
        m_FileName = fileName;
    }

    public int Tries
    {
        get { return m_Tries; }
    }

    public override bool MoveNext()
    {
        switch (state)
        {
            case 0:
                current = new WaitForEndOfFrame();
                state = 1;
                return true;
            case 1:
                Application.CaptureScreenshot(m_FileName);
                m_Path = Application.persistentDataPath + PluginTexts.PathSeparator + m_FileName;
                m_Tries = 0;
                return Check();
            case 2:
                return Check();
        }
        return false;
    }

    bool Check()
    {
        if (!File.Exists(m_Path) && m_Tries < MaximumTries)
        {
            m_Tries++;
            current = null;
            state = 2;
            return true;
        }
        state = -1;
        return false;
    }
}

// The mail composer with a screenshot of now attached (on the device only).
public class MailWithScreenshotRoutine : PluginRoutine
{
    readonly MonoBehaviour m_Host;
    readonly string m_ToAddress, m_Subject, m_Body;
    readonly bool m_IsHTML;
    string m_FileName;

    public MailWithScreenshotRoutine(MonoBehaviour host, string toAddress, string subject, string body, bool isHTML)
    {
        m_Host = host;
        m_ToAddress = toAddress;
        m_Subject = subject;
        m_Body = body;
        m_IsHTML = isHTML;
    }

    // A stamp of the local time that makes a plain file name (the culture's
    // date text holds '/' and ':').
    public static string ScreenshotName(DateTime when)
    {
        return when.ToString("yyyyMMdd-HHmmss", CultureInfo.InvariantCulture) + PluginTexts.ScreenshotExtension;
    }

    public override bool MoveNext()
    {
        switch (state)
        {
            case 0:
                if (!BindingPlatform.OnDevice)
                    break;
                current = new WaitForEndOfFrame();
                state = 1;
                return true;
            case 1:
                m_FileName = ScreenshotName(DateTime.Now);
                current = m_Host.StartCoroutine(SundryBinding.TakeScreenshot(m_FileName));
                state = 2;
                return true;
            case 2:
                string path = Application.persistentDataPath + PluginTexts.PathSeparator + m_FileName;
                SundryBinding.ShowMailComposerWithAttachment(path, PluginTexts.ScreenshotMimeType, PluginTexts.ScreenshotAttachmentName,
                                                            m_ToAddress, m_Subject, m_Body, m_IsHTML);
                break;
        }
        state = -1;
        return false;
    }
}

// Downloads a url and hands its texture on; a failed download reaches only
// the error callback. The download is given back at the end or on Dispose.
public class TextureFromUrlRoutine : PluginRoutine
{
    readonly string m_Url;
    readonly Action<Texture2D> m_OnTexture;
    readonly Action<string> m_OnError;
    WWW m_Download;

    public TextureFromUrlRoutine(string url, Action<Texture2D> onTexture, Action<string> onError)
    {
        m_Url = url;
        m_OnTexture = onTexture;
        m_OnError = onError;
    }

    public override bool MoveNext()
    {
        switch (state)
        {
            case 0:
                m_Download = new WWW(m_Url);
                current = m_Download;
                state = 1;
                return true;
            case 1:
                state = -1;
                try
                {
                    string error = m_Download.error;
                    if (!string.IsNullOrEmpty(error))
                    {
                        if (m_OnError != null)
                            m_OnError(error);
                    }
                    else
                    {
                        Texture2D texture = m_Download.texture;
                        if (texture != null)
                            m_OnTexture(texture);
                    }
                }
                finally
                {
                    Release();
                }
                return false;
        }
        return false;
    }

    public override void Dispose()
    {
        Release();
        base.Dispose();
    }

    void Release()
    {
        if (m_Download != null)
        {
            m_Download.Dispose();
            m_Download = null;
        }
    }
}

// The graph network's post dialog, half a second after it was asked for.
public class PostDialogRoutine : PluginRoutine
{
    readonly SocialGraphHelper m_Helper;

    public PostDialogRoutine(SocialGraphHelper helper)
    {
        m_Helper = helper;
    }

    public override bool MoveNext()
    {
        switch (state)
        {
            case 0:
                current = new WaitForSeconds(0.5f);
                state = 1;
                return true;
            case 1:
                if (m_Helper.postKind == 0)
                    SocialGraphBinding.ShowPostMessageDialogWithMessage(m_Helper.message);
                else if (m_Helper.postKind == 1)
                    SocialGraphBinding.ShowPostMessageDialogWithOptions(m_Helper.message, m_Helper.link, m_Helper.linkName,
                                                                        m_Helper.linkToImage, m_Helper.caption);
                break;
        }
        state = -1;
        return false;
    }
}
