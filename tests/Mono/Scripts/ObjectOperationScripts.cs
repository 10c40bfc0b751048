namespace VexelTests
{
    // What the component-utility tests ask of scripts: the engine's own
    // Object operations, called as a game script calls them.
    public static class ObjectOperations
    {
        public static VexelEngine.Object Copy(VexelEngine.Object original)
        {
            return VexelEngine.Object.Instantiate(original);
        }

        public static void DestroyNow(VexelEngine.Object target)
        {
            VexelEngine.Object.DestroyImmediate(target);
        }

        public static string Describe(VexelEngine.Object target)
        {
            return target.ToString();
        }

        public static string NameOf(VexelEngine.Object target)
        {
            return target.name;
        }
    }
}
