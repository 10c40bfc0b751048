using System.Collections;
using System.Globalization;
using VexelEngine;

// The frame of a menu list: a title whose background widens with it, and a
// body of adjustable height with a lower edge and a foot under it.
public class ListPanel : MonoBehaviour
{
    public SpriteText title;
    public Transform titleBackground;
    public Transform body;
    public Transform lowerEdge;
    public Transform foot;

    const float FootGap = 1.6f;
    const float TitleMargin = 1f;

    public void SetExtent(float height)
    {
        body.localScale = new Vector3(1f, height, 1f);
        lowerEdge.localPosition = new Vector3(0f, body.localPosition.y - height, 0f);
        foot.localPosition = new Vector3(0f, lowerEdge.localPosition.y - FootGap, 0f);
    }

    public void SetTitle(string text)
    {
        title.Text = text.ToUpper(CultureInfo.CurrentCulture);
        float w = title.BottomRight.x - title.TopLeft.x;
        Vector3 scale = titleBackground.localScale;
        titleBackground.localScale = new Vector3(w + TitleMargin, scale.y, scale.z);
    }
}

// One line of a menu list: the game's button with the entry's label, a
// marker after the label, a highlight bar under it and a touch box over it.
public class ListEntry : MonoBehaviour
{
    public Transform marker;
    public Transform highlight;
    public SoundStateButton button;
    public bool flashing;
    public bool pinned;

    // The touch box is never narrower than this, however short the label.
    const float MinimumWidth = 4.5f;
    const float MarkerGap = 0.08f;
    const float MarkerDrop = 0.13f;
    const float HighlightInset = -0.5f;
    const float HighlightMargin = 1f;
    const float FlashTime = 0.3f;

    // Before the list that made this entry labels it: the button found, the
    // touch box reshaped once, the bar off.
    void Awake()
    {
        EnsureButton();
        AdjustCollider();
        HideHighlight();
    }

    public void EnsureButton()
    {
        if (button == null)
            button = (SoundStateButton)GetComponent(GameConstants.MenuButtonClass);
    }

    public void SetCallback(MonoBehaviour target, string method)
    {
        EnsureButton();
        button.invokeTarget = target;
        button.invokeMethod = method;
    }

    public void SetLabel(string text)
    {
        EnsureButton();
        if (button == null)
            return;
        button.Text = text.ToUpper(CultureInfo.CurrentCulture);
        SpriteText caption = button.textObject;
        Vector3 tl = caption.TopLeft;
        Vector3 br = caption.BottomRight;
        marker.localPosition = new Vector3(br.x + MarkerGap, tl.y - MarkerDrop, 0f);
        float width = Mathf.Max(MinimumWidth, br.x - tl.x);
        BoxCollider box = (BoxCollider)collider;
        Vector3 size = box.size;
        box.size = new Vector3(width, size.y, size.z);
        Vector3 center = box.center;
        box.center = new Vector3(width / 2f, center.y, center.z);
        Vector3 at = highlight.localPosition;
        highlight.localPosition = new Vector3(HighlightInset, at.y, at.z);
        highlight.localScale = new Vector3((br.x - tl.x) + HighlightMargin, 1f, 1f);
    }

    // Once: a box a little wider and flatter, raised to the label's middle.
    public void AdjustCollider()
    {
        BoxCollider box = (BoxCollider)collider;
        Vector3 size = box.size;
        box.size = new Vector3(size.x * 1.2f, size.y * 0.7f, size.z);
        Vector3 center = box.center;
        box.center = new Vector3(center.x, center.y + 0.13f, center.z);
    }

    public void HideHighlight()
    {
        highlight.gameObject.SetActiveRecursively(false);
    }

    public void ShowHighlight()
    {
        if (flashing)
            return;
        pinned = true;
        highlight.gameObject.SetActiveRecursively(true);
    }

    public void HideHighlightIfIdle()
    {
        if (flashing)
            return;
        highlight.gameObject.SetActiveRecursively(false);
    }

    public void FlashHighlight()
    {
        StartCoroutine(GameConstants.FlashHighlightRoutine);
    }

    public IEnumerator FlashHighlightRoutine()
    {
        highlight.gameObject.SetActiveRecursively(true);
        flashing = true;
        yield return new WaitForSeconds(FlashTime);
        if (!pinned)
            highlight.gameObject.SetActiveRecursively(false);
        flashing = false;
    }

    public void EnableInput()
    {
        button.reacts = true;
    }

    public void DisableInput()
    {
        button.reacts = false;
    }
}
