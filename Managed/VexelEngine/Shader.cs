namespace VexelEngine
{
    // A shader program as an asset; materials are made from it.
    public class Shader : Object
    {
    }
}
