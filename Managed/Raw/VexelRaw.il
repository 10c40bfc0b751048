// "VexelRaw": copies C# cannot write. The runtime copies a struct in moves
// of the struct's own alignment, and a struct of floats is only 4-aligned:
// a 40-byte frame takes ten 4-byte moves (twenty instructions) where five
// 8-byte ones do. Assembled with ilasm; the methods are small enough for the
// JIT to inline into their callers.
.assembly extern mscorlib
{
  .publickeytoken = (B7 7A 5C 56 19 34 E0 89)
  .ver 4:0:0:0
}
.assembly VexelRaw
{
  .ver 1:0:0:0
}
.module VexelRaw.dll

// Five 8-byte words: the shape a 40-byte value is moved in.
.class public sequential ansi sealed beforefieldinit VexelRaw.Words40
       extends [mscorlib]System.ValueType
{
  .field private int64 w0
  .field private int64 w1
  .field private int64 w2
  .field private int64 w3
  .field private int64 w4
}

.class public abstract auto ansi sealed beforefieldinit VexelRaw.RawCopy
       extends [mscorlib]System.Object
{
  // destination = source, for a struct of exactly 40 bytes that holds no
  // references (the collector is not told of what the words carry). The
  // caller guarantees the size.
  .method public hidebysig static void Copy40<valuetype .ctor ([mscorlib]System.ValueType) T>(!!T& destination, !!T& source)
          cil managed aggressiveinlining
  {
    .maxstack 2
    ldarg.0
    ldarg.1
    ldobj VexelRaw.Words40
    stobj VexelRaw.Words40
    ret
  }
}
