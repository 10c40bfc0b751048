namespace VexelEngine
{
    // The raw bit pattern of a float: the value types hash these, so that
    // 0 and -0, or two NaNs of different payloads, hash apart.
    internal static class ValueBits
    {
        public static unsafe int Of(float value)
        {
            return *(int*)&value;
        }
    }
}
