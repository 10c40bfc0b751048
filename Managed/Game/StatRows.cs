using VexelEngine;

// One row of a statistic list: its label, value and a blinking new-record
// marker. The results screen fills it through messages by name.
public class StatRowView : MonoBehaviour
{
    public SpriteText label;
    public SpriteText valueText;
    public Component follower;
    public Component marker;
    public bool blinking;
    public float blinkTimer;
    public bool markerState;
    public bool active = true;

    public void SetLabel(string s)
    {
        label.Text = s;
        Vector3 p = follower.transform.localPosition;
        follower.transform.localPosition = new Vector3(label.transform.localPosition.x + label.BottomRight.x + 0.05f, p.y, p.z);
    }

    public void SetValue(string s)
    {
        valueText.Text = s;
    }

    public void ShowNewRecord()
    {
        blinking = true;
    }

    public void HideMarker()
    {
        marker.gameObject.SetActiveRecursively(false);
    }

    public void HideNewRecord()
    {
        HideMarker();
    }

    public void StopBlinking()
    {
        active = false;
        HideMarker();
    }

    void Update()
    {
        if (!blinking || !active)
            return;
        blinkTimer += Time.deltaTime;
        if (blinkTimer > 0.5f)
        {
            markerState = !markerState;
            marker.gameObject.SetActiveRecursively(markerState);
            // Half a second after the last change was due, not after the
            // frame that found it: the blink keeps its beat at any frame
            // rate.
            blinkTimer -= 0.5f;
        }
    }
}

// Empties a statistic list and sets its scroller's limits.
public class StatsListReset : MonoBehaviour
{
    public Transform container;
    public DragScroller listScroller;
    public float rowSpacing = -6;

    void Start()
    {
        ClearChildren();
        listScroller.minY = 0;
        listScroller.maxY = -19;
    }

    public void ClearChildren()
    {
        foreach (Transform child in container)
            Destroy(child.gameObject);
    }
}
