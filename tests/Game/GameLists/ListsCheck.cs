using System.Collections;
using System.Collections.Generic;
using VexelEngine;

// Menu lists: the panel's extent and title, an entry's label layout, touch
// box and highlight, and a text page built from an entry prefab, a spacer
// prefab and a page with %key% marks.
public class ListsCheck : SceneCheck
{
    public TextAsset font;
    public Material fontMaterial;
    public TextAsset page;

    TextPageScreen Page(string name, TextAsset text, ListEntry entryPrefab, Transform spacerPrefab)
    {
        GameObject pageObject = new GameObject(name);
        SpriteText body = Text("Body", pageObject.transform);
        DragScroller scroller = (DragScroller)pageObject.AddComponent(typeof(DragScroller));
        scroller.content = body.transform;
        StateButton link1 = (StateButton)new GameObject("Link1").AddComponent(typeof(StateButton));
        link1.textObject = Text("Caption", link1.transform);
        StateButton link2 = (StateButton)new GameObject("Link2").AddComponent(typeof(StateButton));
        link2.textObject = Text("Caption", link2.transform);
        TextPageScreen screen = (TextPageScreen)pageObject.AddComponent(typeof(TextPageScreen));
        screen.panel = Panel(name + " panel");
        screen.entryPrefab = entryPrefab.transform;
        screen.spacerPrefab = spacerPrefab;
        screen.linkButton1 = link1;
        screen.linkButton2 = link2;
        screen.pageText = text;
        screen.pageBody = body;
        screen.scroller = scroller;
        return screen;
    }

    SpriteText Text(string name, Transform parent)
    {
        GameObject go = new GameObject(name);
        go.transform.parent = parent;
        go.transform.localPosition = Vector3.zero;
        go.AddComponent(typeof(MeshRenderer));
        SpriteText text = (SpriteText)go.AddComponent(typeof(SpriteText));
        text.SetFont(font, fontMaterial);
        text.characterSize = 1f;
        return text;
    }

    Transform Child(string name, Transform parent, Vector3 at)
    {
        Transform t = new GameObject(name).transform;
        t.parent = parent;
        t.localPosition = at;
        return t;
    }

    ListPanel Panel(string name)
    {
        GameObject go = new GameObject(name);
        go.layer = 9;
        ListPanel panel = (ListPanel)go.AddComponent(typeof(ListPanel));
        panel.title = Text("Title", go.transform);
        panel.titleBackground = Child("TitleBack", go.transform, Vector3.zero);
        panel.body = Child("Body", go.transform, new Vector3(0f, 2f, 0f));
        panel.lowerEdge = Child("Edge", go.transform, Vector3.zero);
        panel.foot = Child("Foot", go.transform, Vector3.zero);
        return panel;
    }

    // An entry as the list prefab holds it: box, button with its caption,
    // marker and highlight.
    ListEntry Entry(string name, bool withButton)
    {
        // Built inactive, as a prefab's copy comes whole: the entry wakes
        // with its references set.
        GameObject go = new GameObject(name);
        go.active = false;
        go.AddComponent(typeof(BoxCollider));
        if (withButton)
        {
            SoundStateButton button = (SoundStateButton)go.AddComponent(typeof(SoundStateButton));
            button.textObject = Text("Caption", go.transform);
        }
        Child("Marker", go.transform, Vector3.zero);
        Child("Highlight", go.transform, new Vector3(0f, 0.2f, 0.3f));
        ListEntry entry = (ListEntry)go.AddComponent(typeof(ListEntry));
        entry.marker = go.transform.Find("Marker");
        entry.highlight = go.transform.Find("Highlight");
        go.SetActiveRecursively(true);
        return entry;
    }

    protected override IEnumerator Run()
    {
        TextTable.Instance.LoadText("back\tBack\nextras\tExtras\nabout.title\tAbout\nwho\tdriver\npage.link1\tSite\npage.link2\tNews\n");
        KeyValueStore.Instance.Set(GameConstants.PublishedTextKey1, "version 2");
        yield return null;

        // The panel.
        ListPanel panel = Panel("Panel");
        panel.SetExtent(3f);
        CheckEqual(new Vector3(1f, 3f, 1f), panel.body.localScale, "the body stretched");
        CheckEqual(new Vector3(0f, -1f, 0f), panel.lowerEdge.localPosition, "the edge under the body");
        CheckEqual(new Vector3(0f, -2.6f, 0f), panel.foot.localPosition, 1e-6f, "the foot under the edge");
        panel.SetTitle("settings");
        CheckEqual("SETTINGS", panel.title.Text, "the title in upper case");
        float titleWidth = panel.title.BottomRight.x - panel.title.TopLeft.x;
        Check(titleWidth > 1f, "the title has a width (" + titleWidth + ")");
        CheckEqual(titleWidth + 1f, panel.titleBackground.localScale.x, 1e-5f, "the background one wider");

        // An entry: the box reshaped and the bar off before any label.
        ListEntry entry = Entry("Entry", true);
        BoxCollider box = (BoxCollider)entry.collider;
        CheckEqual(new Vector3(1.2f, 0.7f, 1f), box.size, 1e-6f, "the box reshaped once");
        CheckEqual(new Vector3(0f, 0.13f, 0f), box.center, 1e-6f, "and raised");
        Check(!entry.highlight.gameObject.active, "the bar starts off");
        Check(entry.button != null, "the button found");

        entry.SetCallback(this, "Pressed");
        Check(entry.button.invokeTarget == this && entry.button.invokeMethod == "Pressed", "the callback");
        entry.SetLabel("ok");
        CheckEqual("OK", entry.button.Text, "the label in upper case");
        Vector3 tl = entry.button.textObject.TopLeft, br = entry.button.textObject.BottomRight;
        float w = br.x - tl.x;
        Check(w > 0f && w < 4.5f, "a short label (" + w + ")");
        CheckEqual(new Vector3(4.5f, 0.7f, 1f), box.size, 1e-6f, "a short label's box is 4.5 wide");
        CheckEqual(new Vector3(2.25f, 0.13f, 0f), box.center, 1e-6f, "centred at 2.25");
        CheckEqual(new Vector3(br.x + 0.08f, tl.y - 0.13f, 0f), entry.marker.localPosition, 1e-6f, "the marker after the label");
        CheckEqual(new Vector3(-0.5f, 0.2f, 0.3f), entry.highlight.localPosition, 1e-6f, "the bar's inset");
        CheckEqual(new Vector3(w + 1f, 1f, 1f), entry.highlight.localScale, 1e-5f, "the bar one wider than the label");
        entry.SetLabel("a much longer label here");
        tl = entry.button.textObject.TopLeft;
        br = entry.button.textObject.BottomRight;
        w = br.x - tl.x;
        Check(w > 4.5f, "a long label (" + w + ")");
        CheckEqual(w, box.size.x, 1e-5f, "a long label's box as wide as it");
        CheckEqual(w / 2f, box.center.x, 1e-5f, "centred on it");
        CheckEqual(w + 1f, entry.highlight.localScale.x, 1e-5f, "the bar");

        ListEntry bare = Entry("Bare", false);
        bare.SetLabel("nothing");
        Check(bare.button == null, "an entry without a button labels nothing");

        entry.DisableInput();
        Check(!entry.button.reacts, "input off");
        entry.EnableInput();
        Check(entry.button.reacts, "input on");

        // The highlight: a flash ignores ShowHighlight and ends off; once
        // pinned, a flash leaves it on.
        entry.FlashHighlight();
        Check(entry.highlight.gameObject.active && entry.flashing, "flashing");
        entry.ShowHighlight();
        entry.HideHighlightIfIdle();
        Check(!entry.pinned && entry.highlight.gameObject.active, "a flash ignores show and hide");
        yield return Frames(20);
        Check(!entry.flashing && !entry.highlight.gameObject.active, "the flash ends off");
        entry.ShowHighlight();
        Check(entry.pinned && entry.highlight.gameObject.active, "pinned on");
        entry.FlashHighlight();
        yield return Frames(20);
        Check(entry.highlight.gameObject.active, "after a pin a flash leaves it on");
        entry.HideHighlightIfIdle();
        Check(!entry.highlight.gameObject.active && entry.pinned, "hidden when idle, still pinned");

        // Page expansion.
        CheckEqual("a driver b", TextPageScreen.ExpandPage("a %who% b"), "one key");
        CheckEqual("a ", TextPageScreen.ExpandPage("a %who b"), "unclosed: only the text before");
        CheckEqual("a " + TextTable.Instance.Get("") + " b", TextPageScreen.ExpandPage("a %% b"), "the empty key");
        CheckEqual("[???]", TextTable.Instance.Get(""), "which the table lacks");
        CheckEqual("no marks", TextPageScreen.ExpandPage("no marks"), "no marks: unchanged");
        CheckEqual("at version 2", TextPageScreen.ExpandPage("at {published}"), "the published text");

        // The text page, built from prefabs at its start.
        ListEntry entryPrefab = Entry("EntryPrefab", true);
        Transform spacerPrefab = new GameObject("SpacerPrefab").transform;
        TextPageScreen screen = Page("Page", page, entryPrefab, spacerPrefab);
        ListPanel pagePanel = screen.panel;
        SpriteText body = screen.pageBody;
        DragScroller scroller = screen.scroller;
        StateButton link1 = screen.linkButton1;
        StateButton link2 = screen.linkButton2;
        // A page whose text a damaged data file lost: said once, and the
        // page is built without it.
        ExpectLog(LogType.Error, GameConstants.PageTextMissingLog + "Lost page");
        TextPageScreen lost = Page("Lost page", null, entryPrefab, spacerPrefab);
        yield return null;
        CheckEqual("", lost.pageBody.Text, "a lost page text: an empty page");
        Check(lost.backEntry != null && lost.linkButton1.Text == "SITE", "and the rest of the page");
        CheckEqual("Hello driver, this is version 2.\nLine two ", body.Text, "the page expanded");
        List<Transform> placed = new List<Transform>();
        foreach (Transform t in pagePanel.transform)
            if (t.name.StartsWith("SpacerPrefab") || t.name.StartsWith("EntryPrefab"))
                placed.Add(t);
        CheckEqual(3L, (long)placed.Count, "spacer, back entry, spacer");
        if (placed.Count == 3)
        {
            CheckEqual(new Vector3(0f, -7.5f, -0.1f), placed[0].localPosition, 1e-5f, "the first spacer at the list's top");
            CheckEqual(new Vector3(0f, -7.6f, -0.1f), placed[1].localPosition, 1e-5f, "the back entry a spacer step on");
            CheckEqual(new Vector3(0f, -8.55f, -0.1f), placed[2].localPosition, 1e-5f, "the last spacer an entry step on");
            CheckEqual(9L, (long)placed[1].gameObject.layer, "the entry on the panel's layer");
        }
        CheckEqual(8.65f - 1.7f, pagePanel.body.localScale.y, 1e-5f, "the panel's extent");
        CheckEqual("ABOUT", pagePanel.title.Text, "the page's own title, not the extras list's");
        CheckEqual("BACK", screen.backEntry.button.Text, "the back entry's label");
        Check(screen.backEntry.button.invokeTarget == screen && screen.backEntry.button.invokeMethod == GameConstants.BackMethod, "the back entry's handler");
        CheckEqual(1L, (long)screen.entryButtons.Count, "one entry button");
        float h = body.TopLeft.y - body.BottomRight.y;
        Check(h > 1f, "the page has a height (" + h + ")");
        CheckEqual(0f, scroller.minY, "scrolls from the top");
        CheckEqual(h - 1f, scroller.maxY, 1e-5f, "to the last unit");
        TextPageScreen.SetScrollRange(scroller, 0.5f);
        CheckEqual(-0.5f, scroller.maxY, "a body 0.5 high: range (0, -0.5)");
        Check(link1.invokeTarget == screen && link1.invokeMethod == GameConstants.OpenLink1Method, "link 1 wired");
        Check(link2.invokeMethod == GameConstants.OpenLink2Method, "link 2 wired");
        CheckEqual("SITE", link1.Text, "link 1's label, in capitals as every button's");
        CheckEqual("NEWS", link2.Text, "link 2's label");

        // On the layout's own 640 x 960 screen kit positions stay as laid out.
        link2.screenPosition = new Vector3(60f, 90f, 5f);
        body.screenPos = new Vector3(12f, 24f, 3f);
        screen.AdaptControl(link2);
        screen.AdaptControl(body);
        CheckEqual(new Vector3(60f, 90f, 5f), link2.screenPosition, "a button's position at 640 x 960");
        CheckEqual(new Vector3(12f, 24f, 3f), body.screenPos, "a text's position at 640 x 960");

        screen.Deactivate();
        Check(!screen.active && !screen.backEntry.button.reacts, "deactivated: the entries do not react");
        screen.Back();
        screen.Activate();
        Check(screen.active && screen.backEntry.button.reacts, "activated: they react");
        body.transform.localPosition = new Vector3(0f, 3f, 0f);
        screen.Hide();
        screen.Show();
        CheckEqual(Vector3.zero, body.transform.localPosition, "showing puts the page back at its top");
        Check(!screen.hidden, "shown");
    }
}
