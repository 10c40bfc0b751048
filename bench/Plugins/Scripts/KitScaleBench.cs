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
