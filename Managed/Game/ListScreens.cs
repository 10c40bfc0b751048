using System.Collections.Generic;
using System.Globalization;
using System.Text;
using VexelEngine;

// A menu screen that is a vertical list on a panel: a title, entries stacked
// downward with spacers between, and a back entry at the end. The layout
// steps are each screen's own; input goes on and off with the screen.
public class ListScreen : MenuScreen
{
    public ListPanel panel;
    public Transform spacerPrefab;
    public Transform entryPrefab;
    public List<SoundStateButton> entryButtons;
    public float cursor;
    public bool active = true;

    // The local depth of every placed element, in front of the panel.
    const float ElementDepth = -0.1f;

    protected virtual float EntryStep { get { return 0.97f; } }
    protected virtual float SpacerStep { get { return 0.12f; } }

    protected ListEntry AddEntry(string method)
    {
        Transform made = (Transform)Object.Instantiate(entryPrefab);
        ListEntry entry = (ListEntry)made.GetComponent(GameConstants.ListEntryClass);
        entry.SetCallback(this, method);
        Place(made);
        made.gameObject.layer = panel.gameObject.layer;
        foreach (Transform child in made)
            child.gameObject.layer = panel.gameObject.layer;
        entryButtons.Add((SoundStateButton)made.GetComponent(GameConstants.MenuButtonClass));
        cursor += EntryStep;
        return entry;
    }

    protected override bool PartsPresent()
    {
        bool entry = MissingParts.Has(entryPrefab, this, "list entry prefab");
        return MissingParts.Has(spacerPrefab, this, "list spacer prefab") && entry;
    }

    protected void AddSpacer()
    {
        Transform made = (Transform)Object.Instantiate(spacerPrefab);
        Place(made);
        made.gameObject.layer = panel.gameObject.layer;
        cursor += SpacerStep;
    }

    // An element hangs from the panel's left edge and keeps its own size
    // under a scaled panel (parenting keeps its world scale): it is then
    // moved along so that its middle stays on the panel's middle, the line
    // its title stands on.
    void Place(Transform made)
    {
        made.parent = panel.transform;
        float middle = panel.title != null ? panel.title.transform.localPosition.x : 0f;
        float x = middle * (1f - made.localScale.x);
        made.localPosition = new Vector3(x, -cursor, ElementDepth);
        made.rotation = panel.transform.rotation;
    }

    // The end of every list: the back entry between two spacers.
    protected ListEntry AddBackEntry()
    {
        AddSpacer();
        ListEntry back = AddEntry(GameConstants.BackMethod);
        back.SetLabel(TextTable.Instance.Get(GameConstants.BackTextKey));
        AddSpacer();
        return back;
    }

    public override void Activate()
    {
        active = true;
        SetReacts(true);
    }

    public override void Deactivate()
    {
        active = false;
        SetReacts(false);
    }

    void SetReacts(bool reacts)
    {
        if (entryButtons == null)
            return;
        foreach (SoundStateButton button in entryButtons)
            button.reacts = reacts;
    }

    public virtual void Back()
    {
        if (active)
            navigator.GoBack(false);
    }
}

// A page of text from a text asset, with display texts put in for its
// %key% marks, under two link buttons and a back entry.
public class TextPageScreen : ListScreen
{
    public StateButton linkButton1;
    public StateButton linkButton2;
    public ListEntry backEntry;
    public TextAsset pageText;
    public SpriteText pageBody;
    public DragScroller scroller;

    const float ListTop = 7.5f;
    const float ExtentInset = 1.7f;
    const float TransitionLead = 0.2f;

    protected override float EntryStep { get { return 0.95f; } }
    protected override float SpacerStep { get { return 0.1f; } }

    public override void SetTransition(float progress, bool reverse)
    {
        base.SetTransition(reverse ? progress - TransitionLead : progress + TransitionLead, reverse);
    }

    public override void Show()
    {
        scroller.SetTarget(0f, 0f, false);
        base.Show();
    }

    public override void Build()
    {
        TextTable texts = TextTable.Instance;
        panel.SetTitle(texts.Get(GameConstants.AboutTitleKey));
        entryButtons = new List<SoundStateButton>();
        cursor += ListTop;
        backEntry = AddBackEntry();
        panel.SetExtent(cursor - ExtentInset);

        // A damaged data file can lose the text asset; the page still opens.
        if (pageText == null)
            Debug.LogError(GameConstants.PageTextMissingLog + gameObject.name);
        pageBody.Text = pageText != null ? ExpandPage(pageText.text) : "";
        float h = pageBody.TopLeft.y - pageBody.BottomRight.y;
        SetScrollRange(scroller, h);

        WireButton(linkButton1, GameConstants.OpenLink1Method);
        linkButton1.Text = texts.Get(GameConstants.Link1LabelKey).ToUpper(CultureInfo.CurrentCulture);
        WireButton(linkButton2, GameConstants.OpenLink2Method);
        linkButton2.Text = texts.Get(GameConstants.Link2LabelKey).ToUpper(CultureInfo.CurrentCulture);
    }

    // A page h high scrolls from its top to where its last unit shows.
    public static void SetScrollRange(DragScroller scroller, float h)
    {
        scroller.minY = 0f;
        scroller.maxY = h - 1f;
    }

    // Every %key% becomes the key's display text; a mark never closed drops
    // the rest. Then the published text goes in for its placeholder.
    public static string ExpandPage(string text)
    {
        StringBuilder output = new StringBuilder();
        int start = -1;
        for (int i = 0; i < text.Length; i++)
        {
            char c = text[i];
            if (c == '%')
            {
                if (start == -1)
                    start = i;
                else
                {
                    output.Append(TextTable.Instance.Get(text.Substring(start + 1, i - start - 1)));
                    start = -1;
                }
            }
            else if (start == -1)
                output.Append(c);
        }
        return output.ToString().Replace(GameConstants.PagePlaceholder,
                                         KeyValueStore.Instance.GetString(GameConstants.PublishedTextKey1));
    }

    public void OnOpenLink1()
    {
        Application.OpenURL(TextTable.Instance.Get(GameConstants.Link1UrlKey));
    }

    public void OnOpenLink2()
    {
        Application.OpenURL(TextTable.Instance.Get(GameConstants.Link2UrlKey));
    }
}
