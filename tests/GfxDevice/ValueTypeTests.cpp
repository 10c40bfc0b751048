/*
 * Checks colours, rectangles and bit masks in two ways: their arithmetic is tested directly, and
 * their serialized form through a record that holds one field of each kind. The record's templated
 * Transfer describes the fields once, and the tree builder, the writer and the reader all rely on
 * that one description. Its field order therefore fixes both the nodes looked up in the type tree
 * and the byte offsets checked in the stream. The tests share no state and can run in any order.
 */
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Utilities/BitField.h"
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "tests/Support/TransferTestUtility.h"
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
typedef std::vector<uint8_t> Bytes;

template<class T>
Bytes Write(T& value)
{
    return TransferTest::WriteValue(value);
}

template<class T>
T Read(const Bytes& bytes, size_t* consumed)
{
    // T must be default constructible. The count handed back through consumed lets the caller
    // prove that reading stopped exactly at the end of the stream.
    T value;
    *consumed = TransferTest::ReadValue(bytes, value);
    return value;
}

template<class T>
TypeTree BuildTree(T& value, const char* name)
{
    TypeTree tree;
    // The builder takes the address and size of a live object, so value has to exist although only
    // its layout is examined.
    TypeTreeBuildTransfer transfer(tree, 0, &value, int(sizeof(value)));
    transfer.Transfer(value, name);
    return tree;
}

// A record holding one field of each type, as a class's transfer would.
struct Holder
{
    ColorRGBAf color;
    ColorRGBA32 packed;
    Rectf rect;
    BitField mask;
    static const char* GetTypeString() { return "Holder"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The order here is the stream order: color fills bytes 0 to 15, packed 16 to 19, rect 20
        // to 35 and mask 36 to 39. Moving a field breaks the byte checks in StreamFormsRoundTrip.
        // Only this field passes a flag, which the tree test then looks for on its node.
        transfer.Transfer(color, "m_Color", 0x800);
        transfer.Transfer(packed, "m_Packed");
        transfer.Transfer(rect, "m_Rect");
        transfer.Transfer(mask, "m_CullingMask");
    }
};
}

TEST(ColorTest, FloatToBytesRoundsAndClamps)
{
    struct Case { ColorRGBAf in; ColorRGBA32 out; };
    // Channels are scaled by 255 and rounded: 0.5 gives 127.5 and becomes 128, 0.999 gives 254.7
    // and becomes 255, 0.002 gives 0.51 and becomes 1. Values outside 0 to 1 clamp, and NaN has to
    // end up as 0.
    const Case cases[] = {
        { ColorRGBAf(0.5F, 0.5F, 0.5F, 0.5F), ColorRGBA32(128, 128, 128, 128) },
        { ColorRGBAf(-0.2F, 1.7F, 0.999F, 0.002F), ColorRGBA32(0, 255, 255, 1) },
        { ColorRGBAf(std::numeric_limits<float>::quiet_NaN(), 0, 1, 0), ColorRGBA32(0, 0, 255, 0) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColorRGBA32::FromColorRGBAf(c.in).GetUInt32(), c.out.GetUInt32());
}

TEST(ColorTest, ScaleByByteFactor)
{
    const ColorRGBA32 c(200, 100, 50, 255);
    // The expected values fit a multiply followed by a division by 256 that drops the fraction:
    // 255 * 128 / 256 is 127.5, giving 127.
    EXPECT_EQ(c.Scale(128), ColorRGBA32(100, 50, 25, 127));
    // A factor of 255 is therefore not the identity: 200 * 255 / 256 is 199.2, so each nonzero
    // channel here loses one.
    EXPECT_EQ(c.Scale(255), ColorRGBA32(199, 99, 49, 254));
    EXPECT_EQ(c.Scale(0), ColorRGBA32(0, 0, 0, 0));
    EXPECT_EQ(ColorRGBA32(128, 128, 128, 255).GetUInt32(), 0xFF808080u);
    ColorRGBAf f = ConvertColor32ToColorf(ColorRGBA32(255, 0, 51, 255));
    EXPECT_FLOAT_EQ(f.b, 0.2F);
}

TEST(RectTest, ContainsIncludesLeftAndBottomEdgesOnly)
{
    const Rectf r(0, 0, 10, 10);
    EXPECT_TRUE(r.Contains(0, 0));
    EXPECT_TRUE(r.Contains(9.99F, 5));
    // The right and top edges are outside, so a point on the border between two adjoining
    // rectangles belongs to just one of them.
    EXPECT_FALSE(r.Contains(10, 5));
    EXPECT_FALSE(r.Contains(5, 10));
    EXPECT_FALSE(r.Contains(std::nanf(""), 5));
    EXPECT_FALSE(r.Contains(-0.01F, 5));

    Rectf a(0, 0, 10, 10);
    // The result replaces the first argument. The ranges 0 to 10 and 5 to 15 overlap from 5 to 10
    // on both axes, which leaves a size of 5.
    IntersectRect(a, Rectf(5, 5, 10, 10));
    EXPECT_EQ(a, Rectf(5, 5, 5, 5));
    // Here a spans x from 5 to 10 and the other starts at 20. Without a clamp the width would be
    // 10 - 20 = -10; it must be 0.
    IntersectRect(a, Rectf(20, 0, 1, 1));
    EXPECT_EQ(a.width, 0.0F);
}

TEST(BitFieldTest, LayerBits)
{
    // 6 is binary 110, so bits 1 and 2 are set. Indices outside 0 to 31 name no bit of the 32-bit
    // word and must read as clear.
    BitField ignore(6);
    EXPECT_FALSE(ignore.Test(0));
    EXPECT_TRUE(ignore.Test(1));
    EXPECT_TRUE(ignore.Test(2));
    EXPECT_FALSE(ignore.Test(32));
    EXPECT_FALSE(ignore.Test(-1));
}

TEST(ValueTypeSerializeTest, TypeTreesOfEachType)
{
    Holder h;
    TypeTree tree = BuildTree(h, "Base");

    const TypeTree* color = FindTypeTreeNodeByPath(tree, "m_Color");
    // Each lookup is asserted rather than expected, because the lines after it dereference the
    // node.
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->m_Type, "ColorRGBA");
    EXPECT_EQ(color->m_Version, 1);
    EXPECT_EQ(color->m_MetaFlag & 0x2000, 0x2000);
    EXPECT_EQ(color->m_MetaFlag & 0x800, 0x800);
    EXPECT_EQ(color->m_ByteSize, 16);
    ASSERT_EQ(color->m_Children.size(), 4u);
    EXPECT_EQ(color->m_Children.front().m_Name, "r");
    EXPECT_EQ(color->m_Children.back().m_Name, "a");
    EXPECT_EQ(color->m_Children.front().m_Type, "float");
    EXPECT_EQ(color->m_Children.front().m_MetaFlag & 1, 1);

    const TypeTree* packed = FindTypeTreeNodeByPath(tree, "m_Packed");
    ASSERT_NE(packed, nullptr);
    // Both colour classes use the same type name. The version and the children tell them apart:
    // version 1 has four floats, version 2 a single UInt32.
    EXPECT_EQ(packed->m_Type, "ColorRGBA");
    EXPECT_EQ(packed->m_Version, 2);
    // The record passes no flag for this field, so the bit has to come from elsewhere than the
    // field's own Transfer call.
    EXPECT_EQ(packed->m_MetaFlag & 0x2000, 0x2000);
    ASSERT_EQ(packed->m_Children.size(), 1u);
    EXPECT_EQ(packed->m_Children.front().m_Name, "rgba");
    EXPECT_EQ(packed->m_Children.front().m_Type, "UInt32");
    EXPECT_EQ(packed->m_ByteSize, 4);

    const TypeTree* rect = FindTypeTreeNodeByPath(tree, "m_Rect");
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->m_Type, "Rectf");
    EXPECT_EQ(rect->m_Version, 2);
    EXPECT_EQ(rect->m_ByteSize, 16);
    EXPECT_EQ(rect->m_Children.back().m_Name, "height");
    EXPECT_EQ(rect->m_Children.back().m_MetaFlag & 1, 0);

    const TypeTree* mask = FindTypeTreeNodeByPath(tree, "m_CullingMask");
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->m_Type, "BitField");
    EXPECT_EQ(mask->m_Version, 2);
    ASSERT_EQ(mask->m_Children.size(), 1u);
    EXPECT_EQ(mask->m_Children.front().m_Name, "m_Bits");
    EXPECT_EQ(mask->m_Children.front().m_Type, "UInt32");
}

TEST(ValueTypeSerializeTest, StreamFormsRoundTrip)
{
    Holder h;
    h.color = ColorRGBAf(0.25F, 0.5F, 0.75F, 1.0F);
    h.packed = ColorRGBA32(128, 128, 128, 255);
    h.rect = Rectf(1, 2, 3, 4);
    // Bit 31 is set along with bits 1 and 2, so the round trip also covers the highest bit of the
    // word.
    h.mask = BitField(0x80000006u);
    Bytes bytes = Write(h);
    // The total is 40 bytes: the fields follow each other with no header and no padding.
    ASSERT_EQ(bytes.size(), 16u + 4u + 16u + 4u);
    // The packed colour is one little-endian word 0xFF808080.
    EXPECT_EQ(bytes[16], 0x80);
    EXPECT_EQ(bytes[19], 0xFF);
    size_t consumed = 0;
    Holder back = Read<Holder>(bytes, &consumed);
    EXPECT_EQ(consumed, bytes.size());
    EXPECT_EQ(back.color, h.color);
    EXPECT_EQ(back.packed, h.packed);
    EXPECT_EQ(back.rect, h.rect);
    EXPECT_EQ(back.mask.m_Bits, h.mask.m_Bits);
}
