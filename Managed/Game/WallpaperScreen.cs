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
    // Saving: the album's answer is awaited (it comes a frame or more after
    // the picture is handed over); presses of the wallpapers wait for it.
    public bool awaitingAlbum;
    // The save's coroutine was stopped (the screen's object went inactive)
    // before the answer: the answer ends the save itself.
    bool saveInterrupted;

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
        // One save at a time: a press while one is under way is ignored.
        if (!active || busy)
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
        saveInterrupted = false;
        busyIndicator.Show();
        yield return new WaitForSeconds(0.4f);
        written = false;
        yield return StartCoroutine(WriteWallpaper());
        while (awaitingAlbum)
            yield return null;
        busyIndicator.Hide();
        yield return new WaitForSeconds(0.4f);
        ShowSaveResult();
    }

    // "Saved" only for a picture that reached the album.
    void ShowSaveResult()
    {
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
                // The album answers once the copy is on the disk; off the
                // device nothing answers and nothing is saved.
                if (BindingPlatform.OnDevice)
                {
                    awaitingAlbum = true;
                    SundryManager.imageSavedToPhotoAlbumEvent += OnAlbumSaved;
                    SundryManager.imageSaveToPhotoAlbumFailedEvent += OnAlbumRefused;
                }
                SundryBinding.SaveImageToPhotoAlbum(path);
            }
        }
        else
        {
            Debug.LogError(GameConstants.WallpaperMissingLog + name);
        }
        yield return null;
    }

    // "Saved" only for a picture the album took; the line names it.
    public void OnAlbumSaved(string saved)
    {
        Debug.Log(GameConstants.WallpaperWrittenLog + saved);
        written = true;
        AlbumAnswered();
    }

    public void OnAlbumRefused(string why)
    {
        Debug.LogError(GameConstants.WallpaperNotSavedLog + why);
        written = false;
        AlbumAnswered();
    }

    void AlbumAnswered()
    {
        SundryManager.imageSavedToPhotoAlbumEvent -= OnAlbumSaved;
        SundryManager.imageSaveToPhotoAlbumFailedEvent -= OnAlbumRefused;
        awaitingAlbum = false;
        // The screen was left while the album worked: its coroutine is gone,
        // the answer is still said.
        if (saveInterrupted && busy)
        {
            saveInterrupted = false;
            if (busyIndicator != null)
                busyIndicator.Hide();
            ShowSaveResult();
        }
    }

    void OnDisable()
    {
        // Inactive, the save's coroutine stops for good.
        if (busy)
        {
            saveInterrupted = true;
            if (!awaitingAlbum)
                busy = false;
        }
    }

    void OnDestroy()
    {
        SundryManager.imageSavedToPhotoAlbumEvent -= OnAlbumSaved;
        SundryManager.imageSaveToPhotoAlbumFailedEvent -= OnAlbumRefused;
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
