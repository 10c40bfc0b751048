using System;
using System.Collections;
using System.Collections.Generic;
using System.IO;
using VexelEngine;

// Wallpapers as thumbnails on buttons; a confirmed one is written from its
// resource into the cache folder and handed to the photo album.
public class WallpaperScreen : ListScreen
{
    public ListEntry backEntry;
    public SoundStateButton[] wallpaperButtons;
    public Texture2D[] thumbnails;
    public PopupPanel busyIndicator;
    public int chosenIndex;
    public bool busy;
    // Whether the last write reached the photo album.
    public bool written;

    protected override float EntryStep { get { return 0.95f; } }
    protected override float SpacerStep { get { return 0.1f; } }

    public override void Build()
    {
        panel.SetTitle(TextTable.Instance.Get(GameConstants.WallpaperTitleKey));
        entryButtons = new List<SoundStateButton>();
        cursor += 7.5f;
        backEntry = AddBackEntry();
        panel.SetExtent(cursor - 2.0f);
        for (int i = 0; i < wallpaperButtons.Length; i++)
        {
            wallpaperButtons[i].AddChangeHandler(OnWallpaperPressed);
            foreach (Transform child in wallpaperButtons[i].transform)
                child.renderer.material.mainTexture = thumbnails[i];
        }
    }

    public void OnWallpaperPressed(IUIObject sender)
    {
        if (!active)
            return;
        for (int i = 0; i < wallpaperButtons.Length; i++)
        {
            if ((object)wallpaperButtons[i] == sender)
            {
                Choose(i);
                return;
            }
        }
    }

    public void Choose(int i)
    {
        chosenIndex = i;
        SundryManager.alertViewClickedButtonEvent -= OnWallpaperAnswer;
        SundryManager.alertViewClickedButtonEvent += OnWallpaperAnswer;
        TextTable texts = TextTable.Instance;
        // Cancel first: the button that Escape, closing the box and a run
        // without a screen press; saving needs a press on its own button.
        SundryBinding.ShowAlertWithTitleMessageAndButtons(texts.Get(GameConstants.WallpaperAlertTitleKey),
            texts.Get(GameConstants.WallpaperAlertMessageKey), texts.Get(GameConstants.WallpaperCancelKey),
            texts.Get(GameConstants.WallpaperConfirmKey));
    }

    public void OnWallpaperAnswer(string title)
    {
        SundryManager.alertViewClickedButtonEvent -= OnWallpaperAnswer;
        if (title != TextTable.Instance.Get(GameConstants.WallpaperConfirmKey))
            return;
        Debug.Log(GameConstants.WallpaperSaveLog);
        StartCoroutine(GameConstants.WallpaperSaveRoutine);
    }

    public IEnumerator SaveWallpaper()
    {
        busy = true;
        busyIndicator.Show();
        yield return new WaitForSeconds(0.4f);
        written = false;
        yield return StartCoroutine(WriteWallpaper());
        busyIndicator.Hide();
        yield return new WaitForSeconds(0.4f);
        // "Saved" only for a picture that reached the album.
        TextTable texts = TextTable.Instance;
        if (written)
            SundryBinding.ShowAlertWithTitleMessageAndButton(texts.Get(GameConstants.WallpaperSavedTitleKey),
                texts.Get(GameConstants.WallpaperSavedMessageKey), texts.Get(GameConstants.WallpaperSavedButtonKey));
        else
            SundryBinding.ShowAlertWithTitleMessageAndButton(texts.Get(GameConstants.WallpaperFailedTitleKey),
                texts.Get(GameConstants.WallpaperFailedMessageKey), texts.Get(GameConstants.WallpaperSavedButtonKey));
        busy = false;
    }

    public static string CachePath(string cacheFolder, int index)
    {
        return cacheFolder + GameConstants.WallpaperPathSeparator + index.ToString() + GameConstants.WallpaperExtension;
    }

    public IEnumerator WriteWallpaper()
    {
        string name = GameConstants.WallpaperResourcePrefix + chosenIndex.ToString();
        TextAsset asset = Resources.Load(name, typeof(TextAsset)) as TextAsset;
        if (asset != null)
        {
            string path = CachePath(Application.temporaryCachePath, chosenIndex);
            if (WriteFile(path, asset.bytes))
            {
                // "Saved" only for a picture the album took (the plug-in
                // logs why it did not); the line names the saved picture.
                string saved = SundryBinding.SaveImageToPhotoAlbum(path);
                if (!string.IsNullOrEmpty(saved))
                {
                    Debug.Log(GameConstants.WallpaperWrittenLog + saved);
                    written = true;
                }
            }
        }
        else
        {
            Debug.LogError(GameConstants.WallpaperMissingLog + name);
        }
        yield return null;
        busy = false;
    }

    // A file that cannot be written is logged; the caller shows the error.
    static bool WriteFile(string path, byte[] bytes)
    {
        try
        {
            using (FileStream stream = new FileStream(path, FileMode.Create))
                stream.Write(bytes, 0, bytes.Length);
            return true;
        }
        catch (Exception e)
        {
            Debug.LogError(GameConstants.WallpaperWriteFailedLog + path + ": " + e.Message);
            return false;
        }
    }

    public override void Activate()
    {
        base.Activate();
        foreach (SoundStateButton button in wallpaperButtons)
            button.reacts = true;
        busyIndicator.gameObject.SetActiveRecursively(false);
    }

    public override void Deactivate()
    {
        base.Deactivate();
        foreach (SoundStateButton button in wallpaperButtons)
            button.reacts = false;
    }

    public override void Show()
    {
        base.Show();
        busyIndicator.gameObject.SetActiveRecursively(false);
    }

    // The back entry works whether or not the screen is active.
    public override void Back()
    {
        navigator.GoBack(false);
    }
}
