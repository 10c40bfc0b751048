using System.Collections.Generic;
using System.Globalization;
using VexelEngine;

// One row of the statistics list: the row's script and its statistic.
public class StatRow
{
    public Component row;
    public int number;

    // Every show fills the row again: its text key is made once for its
    // number, and its name is upper-cased again only when the text or the
    // culture differs from the last show's.
    int m_KeyNumber;
    string m_Key;
    string m_Name;
    CultureInfo m_Culture;
    string m_ShownName;

    public StatRow(Component row, int number)
    {
        this.row = row;
        this.number = number;
    }

    public string NameKey
    {
        get
        {
            if (m_Key == null || m_KeyNumber != number)
            {
                m_Key = GameConstants.StatsScreenName + number.ToString();
                m_KeyNumber = number;
            }
            return m_Key;
        }
    }

    public string ShownName(string name)
    {
        CultureInfo culture = CultureInfo.CurrentCulture;
        if (m_ShownName == null || (object)culture != m_Culture || !string.Equals(name, m_Name))
        {
            m_ShownName = name.ToUpper();
            m_Name = name;
            m_Culture = culture;
        }
        return m_ShownName;
    }

    // The row's name from the text table, looked up again only when the key
    // or the table changed (a table changes only by loading).
    TextTable m_Table;
    int m_TableVersion;
    string m_TableKey;
    string m_TableText;

    public string Name(TextTable table)
    {
        string key = NameKey;
        if ((object)table != m_Table || table.Version != m_TableVersion || (object)key != (object)m_TableKey)
        {
            m_TableText = table.Get(key);
            m_Table = table;
            m_TableVersion = table.Version;
            m_TableKey = key;
        }
        return m_TableText;
    }

    // The total's text, formatted again only when the statistic, its value,
    // its format or the culture changed: the texts are the same, without a
    // new string every show.
    Stats m_Stats;
    int m_ValueBits;
    int m_Format;
    CultureInfo m_ValueCulture;
    string m_ValueText;

    public string ValueText(Stats stats)
    {
        CultureInfo culture = CultureInfo.CurrentCulture;
        int bits = System.BitConverter.SingleToInt32Bits(stats.value);
        if (m_ValueText == null || (object)stats != m_Stats || bits != m_ValueBits || stats.format != m_Format
            || (object)culture != m_ValueCulture)
        {
            m_ValueText = stats.GetValueText();
            m_Stats = stats;
            m_ValueBits = bits;
            m_Format = stats.format;
            m_ValueCulture = culture;
        }
        return m_ValueText;
    }
}

// One row per statistic of the statistics manager, created once at build
// and refreshed on every show.
public class StatsScreen : ListScreen
{
    public ListEntry backEntry;
    public Transform rowPrefab;
    public Transform rowsParent;
    public DragScroller scroller;
    public List<StatRow> rows;
    public int rowCount;
    public float rowHeight = 1f;

    protected override float EntryStep { get { return 0.95f; } }
    protected override float SpacerStep { get { return 0.1f; } }
    // The rows that fit in view.
    const float VisibleHeight = 8.45f;

    public override void Build()
    {
        panel.SetTitle(TextTable.Instance.Get(GameConstants.StatsTitleKey));
        entryButtons = new List<SoundStateButton>();
        cursor += 7.5f;
        backEntry = AddBackEntry();
        panel.SetExtent(cursor - 1.7f);

        rows = new List<StatRow>();
        StatsManager manager = StatsManager.Instance;
        foreach (STATS_ID number in manager.order)
        {
            // A statistic without a display form keeps its slot blank.
            if (manager.stats[number].format == Stats.FormatNone)
                SkipRow();
            else
                AddRow((int)number);
        }
        scroller.minY = 0f;
        scroller.maxY = ScrollLimit(rowHeight, rowCount);
    }

    public static float ScrollLimit(float rowHeight, int rowCount)
    {
        return Mathf.Max(0f, rowHeight * rowCount - VisibleHeight);
    }

    public void SkipRow()
    {
        rowCount += 1;
    }

    void AddRow(int number)
    {
        Transform clone = (Transform)Object.Instantiate(rowPrefab);
        clone.parent = rowsParent;
        clone.localPosition = new Vector3(0f, -rowHeight * rowCount, 0f);
        clone.rotation = rowsParent.rotation;
        clone.SendMessage(GameConstants.StatRowInitMessage, SendMessageOptions.DontRequireReceiver);
        int layer = rowsParent.gameObject.layer;
        foreach (Transform child in clone)
            child.gameObject.layer = layer;
        StatRow row = new StatRow(clone, number);
        rows.Add(row);
        FillRow(row);
        rowCount += 1;
    }

    void FillRow(StatRow row)
    {
        string name = row.Name(TextTable.Instance);
        row.row.SendMessage(GameConstants.StatRowNameMessage, row.ShownName(name));
        Stats stats = StatsManager.Instance.Get((STATS_ID)row.number);
        row.row.SendMessage(GameConstants.StatRowValueMessage, row.ValueText(stats));
    }

    public override void Show()
    {
        // Totals may have changed since the last visit.
        foreach (StatRow row in rows)
            FillRow(row);
        scroller.SetTarget(0f, 0f, false);
        base.Show();
    }

    public override void SetTransition(float progress, bool reverse)
    {
        base.SetTransition(reverse ? progress - 0.2f : progress + 0.2f, reverse);
    }

    // The back entry works whether or not the screen is active.
    public override void Back()
    {
        navigator.GoBack(false);
    }
}
