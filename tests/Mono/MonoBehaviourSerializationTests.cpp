/*
 * Checks how the fields of managed script objects pass through TransferScriptFields, against
 * fixture classes in the test scripts assembly. Objects are built and described by static methods
 * on the managed side, while the native side supplies the transfer: binary write, binary read,
 * type tree, ID remap or readable text. Write and Read go through a fresh memory cache on each
 * call, so the returned bytes are what links one pass to the next. Most tests write an object,
 * compare the bytes with a layout put together by hand, read them into another object and compare
 * its description. The only state the helpers keep between tests is the class table, built on
 * first use.
 */
#include "tests/Mono/MonoTestEnvironment.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/Mono/MonoBehaviourSerialization.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/TransferFunctions/TextReadTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"
#include "tests/Support/TransferTestUtility.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

using TransferTest::Bytes;

namespace
{
    // Looks a fixture class up by name. A missing class is recorded as a failure with its name,
    // but null is still returned, because gtest's ASSERT macros can't be used in a function that
    // returns a value.
    MonoClass* FixtureClass(const char* name)
    {
        MonoClass* klass = mono_class_from_name(TestScriptsImage(), "VexelTests", name);
        EXPECT_NE(klass, nullptr) << name;
        return klass;
    }

    // The manager's table, with the layer mask, the GUI style and the curve
    // pointed at the test scripts' stand-ins: their layouts and the style's
    // Apply are what these tests walk, whatever the engine's classes carry.
    const CommonScriptingClasses& Table()
    {
        // Built by the first call and then shared by every test, so that call has to come when the
        // Mono manager already has its common classes.
        static const CommonScriptingClasses table = [] {
            CommonScriptingClasses t = GetMonoManager().GetCommonClasses();
            EXPECT_NE(t.vector3, nullptr);
            EXPECT_NE(t.matrix4x4, nullptr);
            t.layerMask = FixtureClass("LayerMask");
            t.guiStyle = FixtureClass("GUIStyle");
            t.animationCurve = FixtureClass("AnimationCurve");
            return t;
        }();
        return table;
    }

    // Allocation alone gives zeroed fields; the second call runs the default constructor. Tests
    // that must tell constructor values from values read call mono_object_new by themselves
    // instead.
    MonoObject* New(const char* className)
    {
        MonoObject* object = mono_object_new(mono_domain_get(), FixtureClass(className));
        mono_runtime_object_init(object);
        return object;
    }

    // Calls a static builder of the managed Fields class. The arguments follow Mono's invoke
    // convention: a value type is passed as a pointer to the value, a reference type as the object
    // pointer itself.
    MonoObject* Make(const char* method, void** arguments = nullptr, int count = 0)
    {
        return CallTestMethod("Fields", method, arguments, count);
    }

    // The argument array points at this function's own parameter, which lives until the call has
    // returned.
    MonoObject* MakeCount(const char* method, int value)
    {
        void* arguments[1] = {&value};
        return Make(method, arguments, 1);
    }

    // The object goes in as the pointer itself, not as the address of a pointer, because the
    // parameter is a reference type.
    std::string Describe(const char* method, MonoObject* object)
    {
        void* arguments[1] = {object};
        return CallTestMethodForString("Fields", method, arguments, 1);
    }

    // Uses the object's runtime class, so an instance of a derived class is walked with the fields
    // of its derived levels too.
    ScriptFieldTransferContext Context(MonoObject* object)
    {
        return MakeScriptFieldTransferContext(object, mono_object_get_class(object), Table());
    }

    // Not free of effects on the object: writing fills null nested objects in, which several tests
    // below rely on. EndWrite has to come before the copy so that the cache holds everything
    // written.
    Bytes Write(MonoObject* object, uint32_t options = 0)
    {
        BlockMemoryCacher cache;
        BinaryWriteTransfer writer;
        writer.SetupWrite(cache, options);
        ScriptFieldTransferContext context = Context(object);
        TransferScriptFields(context, writer);
        writer.EndWrite();
        return cache.CopyContents();
    }

    // The position is kept beside the failure flag because a read can succeed and still leave
    // bytes over; ReadAll demands both.
    struct ReadResult
    {
        bool failed;
        size_t end;
    };

    // Reads into an existing object, so whatever the stream doesn't carry keeps its value. With an
    // image given, array data is taken from that image and the stream holds only its size and
    // offset.
    ReadResult Read(const Bytes& bytes, MonoObject* object, uint32_t options = 0, ResourceImage* image = nullptr)
    {
        BlockMemoryCacher cache;
        TransferTest::FillCache(cache, bytes);
        BinaryReadTransfer reader;
        // The readable range ends exactly at the last byte given, so a count or length that asks
        // for more runs into the end instead of into the rest of a cache block.
        reader.SetupRead(cache, 0, bytes.size(), options);
        if (image != nullptr)
        {
            ResourceImage* images[kResourceImageCount] = {nullptr, image, nullptr};
            reader.SetResourceImages(images);
            reader.SetActiveResourceImage(kResourceImage);
        }
        ScriptFieldTransferContext context = Context(object);
        TransferScriptFields(context, reader);
        // Asked before EndRead finishes the transfer and hands back the final position.
        bool failed = reader.HasReadFailed();
        return {failed, reader.EndRead()};
    }

    // True when the read neither failed nor left bytes unread.
    bool ReadAll(const Bytes& bytes, MonoObject* object)
    {
        ReadResult result = Read(bytes, object);
        return !result.failed && result.end == bytes.size();
    }

    // The engine's value types and strings describe themselves; their
    // children are left out of the dumps.
    bool IsEngineOwnedNode(const std::string& type)
    {
        static const char* const kTypes[] = {"string", "Vector2f", "Vector3f", "Vector4f", "Quaternionf", "Matrix4x4f", "ColorRGBA", "Rectf", "BitField"};
        for (const char* owned : kTypes)
        {
            if (type == owned)
                return true;
        }
        return false;
    }

    // Writes a node and then its children, two spaces deeper for each level. The line of an
    // engine-owned type is still written; only the descent below it stops.
    void DumpNode(const TypeTree& node, int level, std::string& out)
    {
        out += std::string(size_t(level) * 2, ' ') + node.m_Name + " " + node.m_Type + " " + Format("%x", unsigned(node.m_MetaFlag));
        if (node.m_IsArray)
            out += " array";
        // A size of -1 marks a node without a fixed size. The size is printed for leaves alone, so
        // an int field gives "a int 800 4" while a nested class shows none.
        if (node.m_ByteSize != -1 && node.m_Children.empty())
            out += Format(" %d", node.m_ByteSize);
        out += "\n";
        if (IsEngineOwnedNode(node.m_Type))
            return;
        for (const TypeTree& child : node.m_Children)
            DumpNode(child, level + 1, out);
    }

    // The type tree of the object's fields under a "Base" node, one line a
    // node: name, type and meta flags in hexadecimal.
    std::string Tree(MonoObject* object)
    {
        TypeTree tree;
        // The builder needs an open node to hang fields on, so the walk runs between BeginTransfer
        // and EndTransfer, and the script's fields become children of "Base".
        TypeTreeBuildTransfer transfer(tree, 0, nullptr, 0);
        transfer.BeginTransfer("Base", "MonoBehaviour", nullptr, 0);
        ScriptFieldTransferContext context = Context(object);
        TransferScriptFields(context, transfer);
        transfer.EndTransfer();
        std::string out;
        DumpNode(tree, 0, out);
        return out;
    }

    // The names of the top-level field nodes.
    std::string FieldNames(MonoObject* object)
    {
        TypeTree tree;
        TypeTreeBuildTransfer transfer(tree, 0, nullptr, 0);
        transfer.BeginTransfer("Base", "MonoBehaviour", nullptr, 0);
        ScriptFieldTransferContext context = Context(object);
        TransferScriptFields(context, transfer);
        transfer.EndTransfer();
        std::string names;
        // Only direct children are visited, so the members of a nested class don't show up, and
        // the order is the order in which the fields are transferred.
        for (const TypeTree& child : tree.m_Children)
            names += (names.empty() ? "" : " ") + child.m_Name;
        return names;
    }

    // Copies the value in the machine's own byte order, which is what the binary streams are
    // compared with.
    Bytes Int32(int32_t value)
    {
        Bytes bytes(4);
        memcpy(bytes.data(), &value, 4);
        return bytes;
    }

    // Joins the parts with nothing in between, so callers spell out padding themselves, as in {1,
    // 0, 0, 0} for a bool followed by three alignment bytes.
    Bytes Concat(std::initializer_list<Bytes> parts)
    {
        Bytes all;
        for (const Bytes& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    }

    Bytes Float(float value)
    {
        Bytes bytes(4);
        memcpy(bytes.data(), &value, 4);
        return bytes;
    }

    // An engine object with its managed wrapper.
    struct EngineObject
    {
        Object* object;
        MonoObject* wrapper;
    };

    // The caller owns the native object and has to destroy it at the end of the test; the wrapper
    // is what gets stored in managed fields and compared by identity.
    EngineObject NewEngineObject()
    {
        Object* object = Object::CreateObjectFromClassID(ClassID_GameObject, 0, nullptr, kCreateLocked);
        return {object, GetOrCreateScriptingObject(object)};
    }
}

// The 28 bytes are 4 for the int, 1 for the bool with 3 of padding, 4 for the string length, 2
// characters with 2 of padding, and 12 for the vector.
TEST(ScriptFields, TheFourFieldExampleTakes28BytesAndReadsBack)
{
    MonoObject* written = Make("MakeExample");
    Bytes bytes = Write(written);
    Bytes expected = Concat({Int32(7), {1, 0, 0, 0}, Int32(2), {'a', 'b', 0, 0}, Float(1), Float(2), Float(3)});
    EXPECT_EQ(bytes, expected);

    MonoObject* read = New("Example");
    // Checked before the read to show that a new object holds none of the expected values, so the
    // later match can only come from the stream.
    EXPECT_EQ(Describe("DescribeExample", read), "0 False null 0,0,0");
    ASSERT_TRUE(ReadAll(bytes, read));
    EXPECT_EQ(Describe("DescribeExample", read), "7 True 'ab' 1,2,3");

    EXPECT_EQ(Tree(read),
              "Base MonoBehaviour 8000\n"
              "  a int 800 4\n"
              "  b UInt8 4900 1\n"
              "  s string 8800\n"
              "  v Vector3f 2800\n");
}

// The stream has no way to tell null from empty: a null string becomes a length of 0, and reading
// that makes an empty string.
TEST(ScriptFields, NullStringIsWrittenEmptyAndReadsBackEmpty)
{
    MonoObject* written = New("Example");
    Bytes bytes = Write(written);
    ASSERT_EQ(bytes.size(), 4u + 4u + 4u + 12u);
    // The length follows the int at offset 0 and the padded bool at offset 4, so it sits in bytes
    // 8 to 11.
    EXPECT_EQ(Bytes(bytes.begin() + 8, bytes.begin() + 12), Int32(0));
    MonoObject* read = New("Example");
    ASSERT_TRUE(ReadAll(bytes, read));
    EXPECT_EQ(Describe("DescribeExample", read), "0 False '' 0,0,0");
}

// One set of rules has to choose the fields for the type tree, the write and the read alike; if
// two passes disagreed, every later field would be read from the wrong offset.
TEST(ScriptFields, SelectionByFlagsAttributesAndTypes)
{
    LogRecorder log;
    MonoObject* selection = New("Selection");
    // Private fields only with SerializeField; statics, constants, read-only
    // and NotSerialized fields never; unsupported enums, structs (serializable
    // or not, Bounds included), non-serializable classes, long, char, sbyte,
    // short, uint, object and dictionaries are absent; a double and an
    // animation curve are present.
    EXPECT_EQ(FieldNames(selection), "publicInt privateSerialized node doubleField curve last");
    // Building the tree was one walk and logged one message. The write further down is a second
    // walk and brings the count to 2.
    ASSERT_EQ(log.Containing("Unsupported enum type: shortEnum").size(), 1u);
    EXPECT_EQ(log.Containing("Unsupported enum type: shortEnum")[0].mode, 1);

    Bytes bytes = Write(selection);
    EXPECT_EQ(log.Containing("Unsupported enum type: shortEnum").size(), 2u);
    // publicInt, privateSerialized, node {value, after}, doubleField (8 bytes
    // with the alignment as it was), curve (no keys, two modes), last.
    EXPECT_EQ(bytes.size(), 4u + 4u + 8u + 8u + 12u + 4u);
    // A field of its own class is absent from the nested node.
    EXPECT_EQ(Tree(selection).find("self"), std::string::npos);

    // Allocated without its constructor, so a field the stream doesn't carry shows zero or null
    // rather than an initial value that could pass for one that was read.
    MonoObject* read = mono_object_new(mono_domain_get(), FixtureClass("Selection"));
    ASSERT_TRUE(ReadAll(bytes, read));
    // Fields that are not carried keep what the object had (no constructor ran).
    EXPECT_EQ(Describe("DescribeSelection", read), "1 3 0 0 2.5 11 node null");
}

// The attribute on the derived class lets its own private field in but doesn't reach up to the
// base class. The stream is therefore 1, 3, 4, and the base level's private field stays 0 in the
// object read.
TEST(ScriptFields, SerializePrivateVariablesDecidesPerClassLevel)
{
    MonoObject* derived = New("DerivedLevel");
    // Base class fields first; the base level's private field stays out.
    EXPECT_EQ(FieldNames(derived), "baseValue derivedPrivate derivedValue");
    Bytes bytes = Write(derived);
    EXPECT_EQ(bytes, Concat({Int32(1), Int32(3), Int32(4)}));

    MonoObject* read = mono_object_new(mono_domain_get(), FixtureClass("DerivedLevel"));
    ASSERT_TRUE(ReadAll(bytes, read));
    EXPECT_EQ(Describe("DescribeLevels", read), "1 0 3 4");
}

// The walk up the class chain ends before the engine's script base, so the single int declared by
// the fixture is all that is written.
TEST(ScriptFields, EngineScriptBaseContributesNoFields)
{
    MonoObject* script = mono_object_new(mono_domain_get(), FixtureClass("OnScriptableObject"));
    EXPECT_EQ(FieldNames(script), "own");
    EXPECT_EQ(Write(script).size(), 4u);
}

// The strongest check of the set: written, read into a new object and written again, the bytes
// must be identical, so each kind has to consume exactly what it produced.
TEST(ScriptFields, EveryKindRoundTripsByteForByte)
{
    EngineObject a = NewEngineObject();
    MonoObject* written = Make("MakeAllKinds");
    // A reference array whose second element is null.
    MonoArray* targets = mono_array_new(mono_domain_get(), GetMonoManager().GetCommonClasses().engineObject, 2);
    // Only element 0 is set. Mono zeroes new arrays, so element 1 is already null.
    mono_array_setref(targets, 0, a.wrapper);
    // For a field of reference type mono_field_set_value takes the object itself; the matching
    // mono_field_get_value further down takes the address of a pointer to fill.
    mono_field_set_value(written, mono_class_get_field_from_name(FixtureClass("AllKinds"), "targets"), targets);
    mono_field_set_value(written, mono_class_get_field_from_name(FixtureClass("AllKinds"), "target"), a.wrapper);

    // Has to run before the description below, since it is this write that replaces the null
    // element of "items" with a constructed object.
    Bytes bytes = Write(written);
    // The null element of the nested-object array was made by writing.
    EXPECT_NE(Describe("DescribeAllKinds", written).find("items=1:made;0:made;"), std::string::npos);

    MonoObject* read = New("AllKinds");
    ASSERT_TRUE(ReadAll(bytes, read));
    EXPECT_EQ(Write(read), bytes);
    EXPECT_EQ(Describe("DescribeAllKinds", read),
              "True 200 C -5 Z 1.5 0.33333333333333331 h\xc3\xa9llo v2=1,2 v3=3,4,5 v4=6,9 q=1 m=1,2,5,16 color=0.25,1 color32=1234 "
              "rect=10,30 mask=257 item=42:inner ints=[1,2,3] floats=[0.5,-2] bytes=[9,8,7,6,5] bools=[True,False,True] "
              "texts=[one,,three] vectors=2:2 matrices=1:7 colors32=2:255 byteEnums=[B,C] intEnums=[Y] targets=2 "
              "items=1:made;0:made; itemList=2:made;");

    MonoArray* readTargets = nullptr;
    mono_field_get_value(read, mono_class_get_field_from_name(FixtureClass("AllKinds"), "targets"), &readTargets);
    ASSERT_NE(readTargets, nullptr);
    // Compared by pointer: reading the ID must lead back to the wrapper the object already has,
    // not to a second one.
    EXPECT_EQ(mono_array_get(readTargets, MonoObject*, 0), a.wrapper);
    EXPECT_EQ(mono_array_get(readTargets, MonoObject*, 1), nullptr);
    DestroySingleObject(a.object);
}

// Pins names, types, flags and order of every node. An array of simple values is a "vector"
// holding an "Array" with size and data, whereas an array or list of a nested class carries the
// class name itself, with "Array" directly beneath it and elements of type "Generic Mono".
TEST(ScriptFields, TypeTreeOfEveryKind)
{
    MonoObject* object = Make("MakeAllKinds");
    EXPECT_EQ(Tree(object), R"(Base MonoBehaviour 8000
  flag UInt8 4900 1
  small UInt8 4900 1
  byteEnum UInt8 4800 1
  number int 800 4
  intEnum int 800 4
  real float 800 4
  wide double 800 8
  text string 8800
  v2 Vector2f 800
  v3 Vector3f 2800
  v4 Vector4f 800
  q Quaternionf 2800
  m Matrix4x4f 800
  color ColorRGBA 2800
  color32 ColorRGBA 2800
  rect Rectf 800
  mask BitField 800
  target PPtr<$Object> 800
    m_FileID SInt32 801 4
    m_PathID SInt32 801 4
  item Item 8800
    value int 800 4
    label string 8800
  ints vector 800
    Array Array 800 array
      size SInt32 800 4
      data int 800 4
  floats vector 800
    Array Array 800 array
      size SInt32 800 4
      data float 800 4
  bytes vector 8800
    Array Array 4800 array
      size SInt32 800 4
      data UInt8 800 1
  bools vector 8900
    Array Array 4900 array
      size SInt32 900 4
      data UInt8 900 1
  texts vector 8800
    Array Array 8800 array
      size SInt32 800 4
      data string 8800
  vectors vector 800
    Array Array 800 array
      size SInt32 800 4
      data Vector3f 2800
  matrices vector 800
    Array Array 800 array
      size SInt32 800 4
      data Matrix4x4f 800
  colors32 vector 800
    Array Array 800 array
      size SInt32 800 4
      data ColorRGBA 2800
  byteEnums vector 8800
    Array Array 4800 array
      size SInt32 800 4
      data UInt8 800 1
  intEnums vector 800
    Array Array 800 array
      size SInt32 800 4
      data int 800 4
  targets vector 800
    Array Array 800 array
      size SInt32 800 4
      data PPtr<$Object> 800
        m_FileID SInt32 801 4
        m_PathID SInt32 801 4
  items Item 8800
    Array Array 8800 array
      size SInt32 800 4
      data Generic Mono 8800
        value int 800 4
        label string 8800
  itemList Item 8800
    Array Array 8800 array
      size SInt32 800 4
      data Generic Mono 8800
        value int 800 4
        label string 8800
)");
}

// Arrays and lists must share both stream and type tree, so that a script can change a field from
// one to the other and still read its old data.
TEST(ScriptFields, ArraysAndListsAreCarriedAlike)
{
    MonoObject* array = MakeCount("MakeIntArray", 3);
    // Count 3 with capacity 10 gives 16 bytes, a count and three ints. Writing the whole backing
    // array would give 44.
    int count = 3, capacity = 10;
    void* arguments[2] = {&count, &capacity};
    // A list with spare capacity is written by its count.
    MonoObject* list = Make("MakeIntList", arguments, 2);
    Bytes bytes = Write(array);
    EXPECT_EQ(bytes, Concat({Int32(3), Int32(1), Int32(2), Int32(3)}));
    EXPECT_EQ(Write(list), bytes);
    EXPECT_EQ(Tree(list), Tree(array));

    // After a read the backing array holds exactly the elements read.
    MonoObject* readList = Make("MakeIntList", arguments, 2);
    // Two elements go into a list that had room for ten, which shows that the backing array is
    // replaced by one of the exact size and not reused.
    ASSERT_TRUE(ReadAll(Concat({Int32(2), Int32(8), Int32(9)}), readList));
    EXPECT_EQ(Describe("DescribeIntList", readList), "[8,9]");
    EXPECT_EQ(Describe("Capacity", readList), "2");
    // A null list is made and kept.
    MonoObject* nullList = New("IntList");
    ASSERT_TRUE(ReadAll(bytes, nullList));
    EXPECT_EQ(Describe("DescribeIntList", nullList), "[1,2,3]");

    // A null array is written as count 0 and reads back empty, not null.
    MonoObject* nullArray = New("IntArray");
    EXPECT_EQ(Describe("DescribeInts", nullArray), "null");
    Bytes empty = Write(nullArray);
    EXPECT_EQ(empty, Int32(0));
    ASSERT_TRUE(ReadAll(empty, nullArray));
    EXPECT_EQ(Describe("DescribeInts", nullArray), "[]");
}

// The three one-byte elements are followed by a single byte of padding, which brings the next
// field back to a multiple of four.
TEST(ScriptFields, BoolArrayAlignsAndReadsCanonicalBools)
{
    MonoObject* bools = Make("MakeBools");
    Bytes bytes = Write(bools);
    EXPECT_EQ(bytes, Concat({Int32(3), {1, 0, 1, 0}}));
    // A damaged byte reads as true, stored as the runtime's own true.
    MonoObject* read = New("BoolArray");
    ASSERT_TRUE(ReadAll(Concat({Int32(3), {2, 0, 0xff, 0}}), read));
    EXPECT_EQ(Describe("DescribeBools", read), "[True,False,True]");
    // The description alone would print True for any nonzero byte, so the stored bytes are looked
    // at as well: 2 and 0xff must both have become 1.
    EXPECT_EQ(Describe("RawBools", read), "[1,0,1]");
}

// The tree, the write and the read must all pass over the same fields. The write leaves just the
// int 5, and reading a lone 6 consumes everything.
TEST(ScriptFields, UnsupportedArrayElementsAreAbsentFromEveryPass)
{
    LogRecorder log;
    MonoObject* skipped = New("SkippedArrays");
    // Double, long, jagged, nested lists, short enums, dictionaries,
    // non-serializable classes and structs.
    EXPECT_EQ(FieldNames(skipped), "last");
    EXPECT_EQ(log.Containing("Unsupported enum type: shortEnums").size(), 1u);
    EXPECT_EQ(Write(skipped), Int32(5));
    ASSERT_TRUE(ReadAll(Int32(6), skipped));
}

// When the length matches, the existing elements are read in place, so references to them held
// elsewhere in a script stay good. Another length gives up the old elements for a new array.
TEST(ScriptFields, NestedObjectArraysKeepElementsOfTheSameLength)
{
    MonoObject* items = MakeCount("MakeItems", 2);
    MonoObject* first = nullptr;
    {
        int index = 0;
        void* arguments[2] = {items, &index};
        // Keeps the pointer of element 0 from before the read; comparing it afterwards tells an
        // element read in place from one that was replaced with equal contents.
        first = Make("ItemAt", arguments, 2);
    }
    Bytes two = Write(MakeCount("MakeItems", 2));
    ASSERT_TRUE(ReadAll(two, items));
    int index = 0;
    void* arguments[2] = {items, &index};
    EXPECT_EQ(Make("ItemAt", arguments, 2), first);
    EXPECT_EQ(Describe("DescribeItems", items), "10:made;20:made;");

    // Another length: a new array whose elements are constructed, then read.
    Bytes three = Write(MakeCount("MakeItems", 3));
    ASSERT_TRUE(ReadAll(three, items));
    EXPECT_NE(Make("ItemAt", arguments, 2), first);
    EXPECT_EQ(Describe("DescribeItems", items), "10:made;20:made;30:made;");

    // The list form gives the same stream.
    MonoObject* list = New("ItemList");
    ASSERT_TRUE(ReadAll(three, list));
    EXPECT_EQ(Write(list), three);
}

// Two classes that contain each other would otherwise nest without end, since null nested objects
// are made on the way. Four pings with two ints and four pongs with one give the 12 ints expected.
TEST(ScriptFields, MutuallyNestedClassesStopAtDepthEight)
{
    MonoObject* mutual = Make("MakeMutual");
    Bytes bytes = Write(mutual);
    // Pings at depths 1, 3, 5, 7 carry p and after; pongs at 2, 4, 6, 8 carry
    // q, and the pong at depth 8 ends its level at its nested field.
    EXPECT_EQ(bytes.size(), 12u * 4u);
    EXPECT_EQ(Describe("Depth", mutual), "8");
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), Int32(1));
    // The outermost ping's trailing field is written after everything nested in it, so it comes
    // last in the stream, just as its first field comes first.
    EXPECT_EQ(Bytes(bytes.end() - 4, bytes.end()), Int32(2));

    MonoObject* read = New("Mutual");
    ASSERT_TRUE(ReadAll(bytes, read));
    EXPECT_EQ(Write(read), bytes);
    EXPECT_EQ(Describe("Depth", read), "8");
}

// In each pair the number after the slash shows whether Apply ran: 0 after the write, 1 after the
// read. The first style takes the 3 from the stream and the derived one takes 4 and 5.
TEST(ScriptFields, GUIStyleAppliesAfterReadsOnly)
{
    MonoObject* holder = New("StyleHolder");
    Bytes bytes = Write(holder);
    // Both styles were made by the write, and not applied.
    EXPECT_EQ(Describe("DescribeStyles", holder), "0/0 0/0");
    EXPECT_EQ(bytes.size(), 4u + 8u);
    ASSERT_TRUE(ReadAll(Concat({Int32(3), Int32(4), Int32(5)}), holder));
    // A class derived from the style applies at the end of the style's level.
    EXPECT_EQ(Describe("DescribeStyles", holder), "3/1 5/1");
}

// A count from the stream can't be believed before it is held against the bytes left. Each case
// must end in a failed read with an empty field, neither a partly filled array nor a huge
// allocation.
TEST(ScriptFields, DamagedCountsFailTheReadAndLeaveFieldsEmpty)
{
    LogRecorder log;
    struct Case
    {
        const char* className;
        const char* describe;
        Bytes bytes;
        const char* after;
    };
    // The cases cover counts that are too large, negative ones, and one that is short by a single
    // element. 1 << 30 ints come to 2^32 bytes, which is 0 in 32-bit arithmetic. The second text
    // case has a valid count of 1 but a damaged string length inside the element, and the whole
    // array is still left empty.
    const Case cases[] = {
        {"IntArray", "DescribeInts", Concat({Int32(0x7fffffff), Int32(1)}), "[]"},
        {"IntArray", "DescribeInts", Concat({Int32(-1), Int32(1)}), "[]"},
        {"IntArray", "DescribeInts", Concat({Int32(3), Int32(1), Int32(2)}), "[]"},
        {"IntList", "DescribeIntList", Concat({Int32(1 << 30)}), "[]"},
        {"TextArray", "DescribeTexts", Concat({Int32(0x10000000), Int32(1)}), "[]"},
        {"TextArray", "DescribeTexts", Concat({Int32(1), Int32(0x7ffffff0), {'a', 'b', 0, 0}}), "[]"},
        {"ItemArray", "DescribeItems", Concat({Int32(0x40000000)}), ""},
        {"ItemArray", "DescribeItems", Concat({Int32(-5)}), ""},
    };
    for (const Case& c : cases)
    {
        MonoObject* object = New(c.className);
        ReadResult result = Read(c.bytes, object);
        EXPECT_TRUE(result.failed) << c.className;
        EXPECT_EQ(Describe(c.describe, object), c.after) << c.className;
    }
}

namespace
{
    // Maps instance IDs and records what it was asked.
    class MapIDs : public GenerateIDFunctor
    {
    public:
        // Old ID to new ID. An ID that isn't listed maps to itself, so a null reference, ID 0,
        // stays null.
        std::map<int, int> map;
        std::vector<std::pair<int, uint32_t>> asked;
        int32_t GenerateInstanceID(int32_t oldInstanceID, uint32_t metaFlags) override
        {
            // Recorded before the lookup, so IDs without a mapping and null references appear in
            // the list too, in the order of the walk.
            asked.push_back({oldInstanceID, metaFlags});
            auto found = map.find(oldInstanceID);
            return found == map.end() ? oldInstanceID : found->second;
        }
    };

    std::string DescribeReferences(MonoObject* references)
    {
        return Describe("DescribeReferences", references);
    }
}

// Covers single references, arrays and lists, each typed as an engine object or as a script. A
// reference whose object has the wrong class becomes null without failing the read, because the
// stream itself is intact.
TEST(ScriptFields, ReferencesReadTheirObjectsAndRefuseOtherClasses)
{
    LogRecorder log;
    EngineObject a = NewEngineObject();
    EngineObject b = NewEngineObject();
    void* arguments[2] = {a.wrapper, b.wrapper};
    MonoObject* written = Make("MakeReferences", arguments, 2);
    const std::string ids = Format("%d null [%d,null,%d] [%d]", a.object->GetInstanceID(), a.object->GetInstanceID(), b.object->GetInstanceID(), b.object->GetInstanceID());
    ASSERT_EQ(DescribeReferences(written), ids + " null");
    Bytes bytes = Write(written);
    // target, script, targets (3), targetList (1), scripts (0): a null
    // element is written as ID 0.
    EXPECT_EQ(bytes.size(), 8u + 8u + (4u + 24u) + (4u + 8u) + 4u);
    // The target and the script take 16 bytes and the count 4, so the first element starts at 20
    // and the null one at 28.
    EXPECT_EQ(Bytes(bytes.begin() + 28, bytes.begin() + 36), Concat({Int32(0), Int32(0)}));

    // Read on the main thread and as the loading thread reads.
    for (uint32_t options : {0u, uint32_t(kThreadedLoad)})
    {
        // A new object for each mode, so the second pass can't succeed on values left by the
        // first.
        MonoObject* read = New("References");
        ASSERT_TRUE(ReadAll(bytes, read));
        EXPECT_EQ(DescribeReferences(read), ids + " 0:[]") << options;
    }

    // A script-typed field and array given a game object: left empty, with
    // one message per field.
    Bytes wrong = Concat({Int32(0), Int32(0), Int32(a.object->GetInstanceID()), Int32(0), Int32(0), Int32(0),
                          Int32(2), Int32(a.object->GetInstanceID()), Int32(0), Int32(b.object->GetInstanceID()), Int32(0)});
    MonoObject* read = New("References");
    // The read still counts as complete, and the script array keeps its length of 2 with both
    // elements null.
    ASSERT_TRUE(ReadAll(wrong, read));
    EXPECT_EQ(DescribeReferences(read), "null null [] [] 2:[null,null]");
    // The closing quote is part of the searched text, so the message about 'scripts' isn't counted
    // here. That field held two wrong elements and still logs one message.
    EXPECT_EQ(log.Containing("the field 'script'").size(), 1u);
    EXPECT_EQ(log.Containing("the field 'scripts'").size(), 1u);

    // A script instance bound to its component is accepted.
    Object* component = Object::CreateObjectFromClassID(ClassID_MonoBehaviour, 0, nullptr, kCreateLocked);
    MonoObject* script = mono_object_new(mono_domain_get(), FixtureClass("OnScriptableObject"));
    // The binding has to be in place before the read, since the stream only names the component's
    // ID and the script instance is found through it.
    ASSERT_EQ(ConnectScriptingWrapper(script, component), script);
    Bytes toScript = Concat({Int32(0), Int32(0), Int32(component->GetInstanceID()), Int32(0), Int32(0), Int32(0),
                             Int32(1), Int32(component->GetInstanceID()), Int32(0)});
    ASSERT_TRUE(ReadAll(toScript, read));
    EXPECT_EQ(DescribeReferences(read), Format("null script [] [] 1:[%d]", component->GetInstanceID()));

    DestroySingleObject(component);
    DestroySingleObject(a.object);
    DestroySingleObject(b.object);
}

// The first pass only asks for IDs, the second also stores the answers; the last constructor
// argument selects which.
TEST(ScriptFields, RemapRewritesFieldsAndArraysWhenWritingBack)
{
    EngineObject a = NewEngineObject();
    EngineObject b = NewEngineObject();
    EngineObject c = NewEngineObject();
    void* arguments[2] = {a.wrapper, b.wrapper};
    MonoObject* references = Make("MakeReferences", arguments, 2);
    const int idA = a.object->GetInstanceID(), idB = b.object->GetInstanceID(), idC = c.object->GetInstanceID();
    const std::string before = DescribeReferences(references);

    MapIDs functor;
    // The two mappings form a chain on purpose: B becomes A while A becomes C. A reference that
    // was mapped twice would turn B into C, which the final description would show.
    functor.map = {{idA, idC}, {idB, idA}};
    {
        // Asked for every reference with the field's flags; nothing changes.
        PPtrRemapTransfer remap(0, false);
        remap.SetGenerateIDFunctor(&functor);
        ScriptFieldTransferContext context = Context(references);
        TransferScriptFields(context, remap);
        EXPECT_EQ(DescribeReferences(references), before);
        // In field order: target, the null script, three array elements and one list element. The
        // null script array has no elements and so adds no entry.
        const std::vector<std::pair<int, uint32_t>> expected = {
            {idA, 0x800}, {0, 0x800}, {idA, 0x800}, {0, 0x800}, {idB, 0x800}, {idB, 0x800}};
        EXPECT_EQ(functor.asked, expected);
    }
    {
        PPtrRemapTransfer remap(0, true);
        remap.SetGenerateIDFunctor(&functor);
        ScriptFieldTransferContext context = Context(references);
        TransferScriptFields(context, remap);
        // The null script array is made empty.
        EXPECT_EQ(DescribeReferences(references), Format("%d null [%d,null,%d] [%d] 0:[]", idC, idC, idA, idA));
    }
    DestroySingleObject(a.object);
    DestroySingleObject(b.object);
    DestroySingleObject(c.object);
}

// The node type is built from the class name, so a long name must come through whole, both for a
// single reference and for array elements.
TEST(ScriptFields, ReferenceTypeNamesOfAnyLength)
{
    const std::string name = "ScriptWithAVeryLongNameThatGoesOnAndOnPastTheLengthThatAFixedBufferOfOneHundredAndTwentyEightBytesWouldHaveHeldForTheTypeNameOfAReferenceNode";
    ASSERT_GT(name.size(), 128u);
    EXPECT_EQ(Tree(New("LongNames")),
              "Base MonoBehaviour 0\n"
              "  one PPtr<$" + name + "> 800\n"
              "    m_FileID SInt32 801 4\n"
              "    m_PathID SInt32 801 4\n"
              "  many vector 800\n"
              "    Array Array 800 array\n"
              "      size SInt32 800 4\n"
              "      data PPtr<$" + name + "> 800\n"
              "        m_FileID SInt32 801 4\n"
              "        m_PathID SInt32 801 4\n");
}

// With an active image, the stream gives an element count and a byte offset, and the elements come
// from the image. The stream position must move by exactly 8 bytes even when the range is refused,
// or the fields after it would be misread.
TEST(ScriptFields, PendingResourceImageReadsOnlyWithinTheImage)
{
    LogRecorder log;
    const std::string path = AppendPathName(TestDataFolder(), "fields.resource");
    // Sixteen bytes. The leading 99 would turn up in the result if the offset were ignored.
    const Bytes imageBytes = Concat({Int32(99), Int32(1), Int32(2), Int32(3)});
    ASSERT_TRUE(WriteBytesToFile(imageBytes.data(), int(imageBytes.size()), path));
    ResourceImage image(path, false);

    // ri_size 3 and ri_offset 4 in place of the count and the elements.
    MonoObject* ints = New("IntArray");
    // Three ints from offset 4 end at byte 16, exactly the end of the image, so this is the
    // largest range that still fits.
    ReadResult inside = Read(Concat({Int32(3), Int32(4)}), ints, 0, &image);
    EXPECT_FALSE(inside.failed);
    EXPECT_EQ(inside.end, 8u);
    EXPECT_EQ(Describe("DescribeInts", ints), "[1,2,3]");

    // A range past the image's end is refused with a message; the field is empty.
    ReadResult outside = Read(Concat({Int32(3), Int32(8)}), ints, 0, &image);
    EXPECT_EQ(outside.end, 8u);
    EXPECT_EQ(Describe("DescribeInts", ints), "[]");
    EXPECT_EQ(log.Containing("lies outside the image").size(), 1u);
    // 0x40000000 ints are 2^32 bytes, which wraps to 0 in 32 bits and would then seem to fit; the
    // range check has to hold for such a count too.
    ReadResult huge = Read(Concat({Int32(0x40000000), Int32(0)}), ints, 0, &image);
    EXPECT_EQ(huge.end, 8u);
    EXPECT_EQ(Describe("DescribeInts", ints), "[]");
    EXPECT_EQ(log.Containing("lies outside the image").size(), 2u);

    // An array of nested objects takes the two numbers and stays as it was.
    MonoObject* items = MakeCount("MakeItems", 2);
    ReadResult nested = Read(Concat({Int32(2), Int32(0)}), items, 0, &image);
    EXPECT_FALSE(nested.failed);
    EXPECT_EQ(nested.end, 8u);
    EXPECT_EQ(Describe("DescribeItems", items), "10:made;20:made;");
}

namespace
{
    // Resolves references of the form {"ref": n} from a fixed table. Only references without a
    // file name are known; for others the error text is set and instanceID is left alone.
    class LocalIDs : public TextReferenceResolver
    {
    public:
        std::map<int64_t, int32_t> ids;
        bool Resolve(const std::string& file, int64_t localID, int32_t& instanceID, std::string& error) override
        {
            auto found = ids.find(localID);
            if (!file.empty() || found == ids.end())
            {
                error = "no such object";
                return false;
            }
            instanceID = found->second;
            return true;
        }
    };
}

// A text document may name only some of the fields. Those it names are set, even to empty, and the
// rest keep what the object had, which is why the object starts out fully filled.
TEST(ScriptFields, ReadableContentSetsTheFieldsItNamesAndKeepsTheRest)
{
    EngineObject a = NewEngineObject();
    MonoObject* kinds = Make("MakeAllKinds");
    // "item" gives only its value, so its label stays "inner", while "items" has one element and
    // so replaces an array of two. An empty list clears "floats", and null is a valid element of
    // "targets".
    const std::string text = R"({"number": 12, "flag": false, "text": "new", "v3": {"x": 7, "y": 8, "z": 9},
        "target": {"ref": 1}, "item": {"value": 3}, "ints": [4, 5], "floats": [], "bools": [false, true],
        "targets": [null, {"ref": 1}], "items": [{"value": 6, "label": "six"}]})";
    TextValue document;
    int line = 0;
    std::string error;
    ASSERT_TRUE(ParseTextDocument(text.data(), text.data() + text.size(), document, line, error)) << error;
    LocalIDs resolver;
    resolver.ids[1] = a.object->GetInstanceID();
    TextReadTransfer transfer(document, &resolver, 0);
    ScriptFieldTransferContext context = Context(kinds);
    TransferScriptFields(context, transfer);
    // Runs once all fields have been walked and before HasErrors, so that whatever it reports
    // counts in the check.
    transfer.ReportUnvisitedMembers();
    EXPECT_FALSE(transfer.HasErrors()) << (transfer.HasErrors() ? transfer.GetErrors()[0].message : "");
    EXPECT_EQ(Describe("DescribeAllKinds", kinds),
              "False 200 C 12 Z 1.5 0.33333333333333331 new v2=1,2 v3=7,8,9 v4=6,9 q=1 m=1,2,5,16 color=0.25,1 color32=1234 "
              "rect=10,30 mask=257 item=3:inner ints=[4,5] floats=[] bytes=[9,8,7,6,5] bools=[False,True] "
              "texts=[one,,three] vectors=2:2 matrices=1:7 colors32=2:255 byteEnums=[B,C] intEnums=[Y] targets=2 "
              "items=6:six; itemList=2:made;");
    // The description gives only the length of "targets", so the elements are fetched and compared
    // by identity here, as is the single reference below.
    MonoArray* targets = nullptr;
    mono_field_get_value(kinds, mono_class_get_field_from_name(FixtureClass("AllKinds"), "targets"), &targets);
    ASSERT_NE(targets, nullptr);
    EXPECT_EQ(mono_array_get(targets, MonoObject*, 0), nullptr);
    EXPECT_EQ(mono_array_get(targets, MonoObject*, 1), a.wrapper);
    MonoObject* target = nullptr;
    mono_field_get_value(kinds, mono_class_get_field_from_name(FixtureClass("AllKinds"), "target"), &target);
    EXPECT_EQ(target, a.wrapper);
    DestroySingleObject(a.object);
}
