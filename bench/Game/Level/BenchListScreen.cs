using System.Collections.Generic;
using VexelEngine;

// A list screen of ten entries (nine labelled entries and the back entry
// between its spacers) under a titled panel, built as the menu's list
// screens build theirs.
public class BenchListScreen : ListScreen
{
    public override void Build()
    {
        if (panel == null)
            return;
        entryButtons = new List<SoundStateButton>();
        cursor = 0f;
        panel.SetTitle("Extras");
        for (int i = 0; i < 9; i++)
            AddEntry("Pick").SetLabel("Entry");
        AddBackEntry();
        panel.SetExtent(cursor - 1.7f);
    }
}
