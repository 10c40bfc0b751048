using System;
using VexelEngine;

namespace KitBench
{
    // N sprites added to one sprite manager (of the default growth), then
    // the manager's upload of the frame: what each added sprite costs must
    // not grow with the sprites added before it.
    public static class ScaleBench
    {
        static SpriteManager manager;
        static PixelRectSprite[] sprites;

        public static void AddSprites(int count)
        {
            BenchAssets assets = (BenchAssets)VexelEngine.Object.FindObjectOfType(typeof(BenchAssets));
            GameObject m = new GameObject("Scale manager");
            m.active = false;
            m.AddComponent("SkinnedMeshRenderer");
            m.renderer.sharedMaterial = assets.atlas;
            manager = (SpriteManager)m.AddComponent(typeof(SpriteManager));
            m.active = true;
            sprites = new PixelRectSprite[count];
            for (int i = 0; i < count; ++i)
            {
                GameObject go = new GameObject("Scale sprite");
                go.active = false;
                PixelRectSprite p = (PixelRectSprite)go.AddComponent(typeof(PixelRectSprite));
                p.managed = true;
                p.manager = manager;
                p.width = p.height = 0.5f;
                // Layers in a spread, as a menu's sprites have them.
                p.drawOrder = (i * 7) % 13;
                go.active = true;
                sprites[i] = p;
            }
        }

        public static void Upload()
        {
            manager.PushMeshChanges();
        }

        public static int Added()
        {
            int n = 0;
            foreach (PixelRectSprite p in sprites)
                if (manager.ContainsSprite(p))
                    ++n;
            return n;
        }

        // A list of N items whose texts are chars characters long each,
        // made and filled; its first frames lay it out and clip it.
        static ScrollingList longList;

        public static void LongTextList(int items, int chars)
        {
            BenchAssets assets = (BenchAssets)VexelEngine.Object.FindObjectOfType(typeof(BenchAssets));
            UIManager ui = UIManager.Instance;
            ui.controlFont = assets.font;
            ui.controlFontMaterial = assets.textMaterial;
            GameObject go = new GameObject("Long text list");
            go.active = false;
            go.transform.position = new Vector3(0f, 0f, 5f);
            longList = (ScrollingList)go.AddComponent(typeof(ScrollingList));
            longList.axis = ScrollingList.LIST_AXIS.AXIS_VERTICAL;
            longList.windowSize = new Vector2(2f, 2f);
            go.active = true;
            System.Text.StringBuilder words = new System.Text.StringBuilder();
            while (words.Length < chars)
                words.Append("Word ");
            string text = words.ToString(0, chars);
            for (int i = 0; i < items; ++i)
            {
                ListItem li = MakeListItem("Long item " + i, assets.atlas);
                // The item's own caption, in the input manager's font.
                li.Text = text;
                longList.Append(li);
            }
        }

        // The list moves (a panel sliding in carries it): every frame its
        // window moves and its items' texts are clipped again.
        public static void MoveLongList()
        {
            longList.transform.position += new Vector3(0.01f, 0f, 0f);
        }

        public static void RemoveLongList()
        {
            VexelEngine.Object.Destroy(longList.gameObject);
            longList = null;
        }

        // A list filled with N items, each launching its tween as it goes
        // in (a scale-in, the later items after a short stagger), as a
        // menu fills its lists: what each item costs must not grow with
        // the items before it (the insert, the layout, the visibility pass,
        // the launch's look at its object's other tweens).
        static ScrollingList filledList;

        // A list item as the game's lists make one: a quad of the atlas,
        // made inactive and woken once its size is set.
        static ListItem MakeListItem(string name, Material atlas)
        {
            GameObject item = new GameObject(name);
            item.active = false;
            item.AddComponent(typeof(MeshFilter));
            item.AddComponent(KitTexts.MeshRendererType);
            item.renderer.sharedMaterial = atlas;
            ListItem li = (ListItem)item.AddComponent(typeof(ListItem));
            li.width = 1.8f;
            li.height = 0.3f;
            item.active = true;
            return li;
        }

        public static void FillList(int count)
        {
            BenchAssets assets = (BenchAssets)VexelEngine.Object.FindObjectOfType(typeof(BenchAssets));
            GameObject go = new GameObject("Filled list");
            go.active = false;
            go.transform.position = new Vector3(0f, 0f, 5f);
            filledList = (ScrollingList)go.AddComponent(typeof(ScrollingList));
            filledList.axis = ScrollingList.LIST_AXIS.AXIS_VERTICAL;
            filledList.windowSize = new Vector2(2f, 2f);
            go.active = true;
            Vector3 full = Vector3.one;
            for (int i = 0; i < count; ++i)
            {
                ListItem li = MakeListItem("Filled item", assets.atlas);
                filledList.Append(li);
                System.Collections.Hashtable table = new System.Collections.Hashtable();
                table["scale"] = full;
                table["duration"] = 0.3f;
                table["delay"] = (i % 8) * 0.02f;
                li.transform.localScale = new Vector3(0.1f, 0.1f, 1f);
                TweenEngine.StartScaleTween(li.gameObject, table);
            }
        }

        public static int FilledCount()
        {
            return filledList != null ? filledList.EntryCount : 0;
        }

        public static void RemoveFilledList()
        {
            TweenEngine.Stop();
            VexelEngine.Object.Destroy(filledList.gameObject);
            filledList = null;
        }

        public static void RemoveSprites()
        {
            foreach (PixelRectSprite p in sprites)
                VexelEngine.Object.Destroy(p.gameObject);
            VexelEngine.Object.Destroy(manager.gameObject);
            sprites = null;
            manager = null;
        }
    }
}
