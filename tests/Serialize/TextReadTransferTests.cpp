/*
 * Tests how JSON-like text is read into plain structs. The text is first parsed into a TextValue
 * tree, then a TextReadTransfer over that tree is passed to the struct's own Transfer, which asks
 * for its fields by name. Malformed text stops at the parse with one line number, while wrong
 * types, values out of range and unknown names are gathered by the transfer, each with its line
 * and path. The last part lays a binary reader over the object's own image beneath the text, which
 * supplies fields the text omits.
 */
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/SerializeUtility.h"

#include <gtest/gtest.h>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
    // The defaults differ from zero and from each other, so a field the text leaves out can be
    // told from one that was reset.
    struct Inner
    {
        int a = 1;
        float b = 2.0F;
        DECLARE_SERIALIZE_NO_PPTR(Inner)
    };
    template<class TransferFunction>
    void Inner::Transfer(TransferFunction& transfer)
    {
        TRANSFER(a);
        TRANSFER(b);
    }

    // Every kind of field a class's transfer may visit.
    struct Sample
    {
        SInt32 count = 7;
        UInt8 small = 3;
        bool flag = false;
        double precise = 0.0;
        std::string name = "default";
        std::vector<std::string> names;
        std::map<std::string, int> table;
        std::set<int> numbers;
        Inner inner;
        std::vector<Inner> inners;
        std::vector<UInt8> raw;
        unsigned int blobSize = 0;
        UInt8 blob[4] = {0, 0, 0, 0};
        DECLARE_SERIALIZE_NO_PPTR(Sample)
    };
    template<class TransferFunction>
    void Sample::Transfer(TransferFunction& transfer)
    {
        TRANSFER(count);
        TRANSFER(small);
        TRANSFER(flag);
        TRANSFER(precise);
        TRANSFER(name);
        TRANSFER(names);
        TRANSFER(table);
        TRANSFER(numbers);
        TRANSFER(inner);
        TRANSFER(inners);
        TRANSFER(raw);
        // The size passes through a local because reading overwrites it: "blob": [1, 2, 3] makes
        // it 3. The cut to 4 keeps the byte transfer within the array, so a size of 5 asks for 4
        // bytes.
        unsigned int size = blobSize;
        transfer.TransferTypelessData(size, "blob");
        blobSize = size <= 4 ? size : 4;
        transfer.TransferTypelessDataBytes(blobSize, blob);
    }

    // Does the whole read in its constructor. If the parse fails, the sample is untouched and the
    // error list stays empty, so a test has to check parsed before an empty Errors() means
    // anything.
    struct Read
    {
        TextValue root;
        std::vector<TextReadError> errors;
        bool parsed = false;
        std::string parseError;
        int parseLine = 0;
        Read(const char* text, Sample& sample)
        {
            parsed = ParseTextDocument(text, text + strlen(text), root, parseLine, parseError);
            if (!parsed)
                return;
            TextReadTransfer transfer(root, nullptr);
            sample.Transfer(transfer);
            // Has to follow the sample's Transfer: a member counts as unknown when no field asked
            // for it, and before that call none has been asked for.
            transfer.ReportUnvisitedMembers();
            errors = transfer.GetErrors();
        }
        std::string Errors() const
        {
            // Joins all errors as "line path: message", one to a line, so comparing the whole
            // string also catches an extra error or a changed order.
            std::string all;
            for (const TextReadError& e : errors)
                all += std::to_string(e.line) + " " + e.path + ": " + e.message + "\n";
            return all;
        }
    };
}

TEST(TextReadTransfer, ReadsEveryKindOfFieldAndKeepsWhatTheTextLeavesOut)
{
    Sample s;
    // The old element must vanish: the text's array replaces the contents and does not append to
    // them.
    s.names = {"stays?"};
    Read r(R"({"small": 200, "flag": 1, "precise": 0.1, "name": "h\u00e9llo\n",
 "names": ["a", "b"], "table": [{"first": "x", "second": 4}], "numbers": [3, 1, 3],
 "inner": {"b": -0.5}, "inners": [{}, {"a": 9}], "raw": [0, 255], "blob": [1, 2, 3]})",
           s);
    ASSERT_TRUE(r.parsed) << r.parseError;
    EXPECT_EQ("", r.Errors());
    // The text has no "count", so the default 7 has to survive.
    EXPECT_EQ(7, s.count);
    EXPECT_EQ(200, s.small);
    EXPECT_TRUE(s.flag);
    // Compared exactly, so the number must be converted to the same double the compiler makes of
    // 0.1.
    EXPECT_EQ(0.1, s.precise);
    EXPECT_EQ("h\xc3\xa9llo\n", s.name);
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), s.names);
    EXPECT_EQ(4, s.table["x"]);
    EXPECT_EQ((std::set<int>{1, 3}), s.numbers);
    EXPECT_EQ(1, s.inner.a);
    EXPECT_EQ(-0.5F, s.inner.b);
    ASSERT_EQ(2u, s.inners.size());
    // The empty object still makes an element, which keeps Inner's default of 1.
    EXPECT_EQ(1, s.inners[0].a);
    EXPECT_EQ(9, s.inners[1].a);
    EXPECT_EQ((std::vector<UInt8>{0, 255}), s.raw);
    EXPECT_EQ(3u, s.blobSize);
    EXPECT_EQ(3, s.blob[2]);
}

TEST(TextReadTransfer, WrongValuesAreReportedAtTheirLineAndPath)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"{\n\"count\": 1.5}", "2 .count: expected an integer from -2147483648 to 2147483647, found a number\n"},
        {"{\"small\":\n -1}", "2 .small: expected an integer from 0 to 255, found -1\n"},
        {"{\"flag\": 2}", "1 .flag: expected a boolean, found a number\n"},
        {"{\"name\": 4}", "1 .name: expected a string, found a number\n"},
        {"{\"names\": \"a\"}", "1 .names: expected an array, found a string\n"},
        {"{\"inners\": [{},\n {\"a\": true}]}", "2 .inners[1].a: expected an integer from -2147483648 to 2147483647, found a boolean\n"},
        {"{\"inner\": 3}", "1 .inner: expected an object, found a number\n"},
        {"{\"inner\": {\"c\": 3}}", "1 .inner.c: unknown field\n"},
        {"{\"blob\": [1, 256]}", "1 .blob[1]: expected a byte (0 to 255)\n"},
        {"{\"inner\": {\"b\": 1e39}}", "1 .inner.b: expected a number from -3.4028235e+38 to 3.4028235e+38, found 1e+39\n"},
        {"{\"inner\": {\"b\": -4e38}}", "1 .inner.b: expected a number from -3.4028235e+38 to 3.4028235e+38, found -4e+38\n"},
        {"{\"table\": [{\"first\": \"x\", \"second\": 1, \"third\": 2}]}", "1 .table[0].third: unknown field\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        Sample s;
        Read r(c.text, s);
        // Each text is well formed, so the parse succeeds and the fault shows only when a field is
        // read.
        ASSERT_TRUE(r.parsed) << r.parseError;
        EXPECT_EQ(c.expected, r.Errors());
    }
}

// A float at the edge of the range and a double beyond it still read.
TEST(TextReadTransfer, FloatsUpToTheRangeRead)
{
    Sample s;
    Read r("{\"inner\": {\"b\": 3.4028235e38}, \"precise\": 1e300}", s);
    ASSERT_TRUE(r.parsed) << r.parseError;
    EXPECT_EQ("", r.Errors());
    EXPECT_EQ(std::numeric_limits<float>::max(), s.inner.b);
    EXPECT_EQ(1e300, s.precise);
}

// Nesting is limited, and the limit is reported with its line; the text is
// never walked deeper than that.
TEST(TextReadTransfer, DeepNestingFailsWithItsLine)
{
    std::string deep = "[\n" + std::string(60000, '[') + std::string(60000, ']') + "]";
    TextValue root;
    int line = 0;
    std::string error;
    EXPECT_FALSE(ParseTextDocument(deep.data(), deep.data() + deep.size(), root, line, error));
    EXPECT_EQ(2, line);
    EXPECT_EQ("arrays and objects nested more than 512 deep", error);
    // Nesting of exactly kMaxTextNesting is still accepted, so the limit is inclusive.
    const std::string fits = std::string(kMaxTextNesting, '[') + std::string(kMaxTextNesting, ']');
    EXPECT_TRUE(ParseTextDocument(fits.data(), fits.data() + fits.size(), root, line, error)) << error;
}

TEST(TextReadTransfer, MalformedTextAndRepeatedKeysFailWithTheirLine)
{
    // A repeated key is reported where it occurs the second time. Text that ends too early is
    // reported at the line where it ends, which is 2 after one line break and 1 for empty text.
    const std::pair<const char*, int> cases[] = {
        {"{\"a\": 1,\n \"a\": 2}", 2},
        {"{\"a\": 1,\n\n \"b\": }", 3},
        {"{\"a\": [1, 2,\n", 2},
        {"", 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.first);
        TextValue root;
        int line = 0;
        std::string error;
        EXPECT_FALSE(ParseTextDocument(c.first, c.first + strlen(c.first), root, line, error));
        EXPECT_EQ(c.second, line) << error;
        EXPECT_FALSE(error.empty());
    }
}

namespace
{
    // A field kept under another form than it is stored, filled only when
    // writing, as several engine classes do (key names, tag lists).
    struct KeyHolder
    {
        int code = 5;
        int other = 1;
        DECLARE_SERIALIZE_NO_PPTR(KeyHolder)
    };
    template<class TransferFunction>
    void KeyHolder::Transfer(TransferFunction& transfer)
    {
        // Starts empty on each call. When reading, code is set from whatever the key holds
        // afterwards, and atoi turns an empty string into 0.
        std::string key;
        if (transfer.IsWriting())
            key = std::to_string(code);
        transfer.Transfer(key, "key");
        if (transfer.IsReading())
            code = atoi(key.c_str());
        transfer.Align();
        TRANSFER(other);
    }

    // Writes the holder to a binary image first, then reads the text into the same holder, with or
    // without that image underneath. The final check on the underlay shows that reading from it
    // stayed within its data. ASSERT_TRUE returns from this helper only, not from the calling
    // test.
    void ReadOver(KeyHolder& holder, const char* text, bool withUnderlay)
    {
        BlockMemoryCacher image;
        BinaryWriteTransfer write;
        write.SetupWrite(image, 0);
        holder.Transfer(write);
        write.EndWrite();
        BinaryReadTransfer underlay;
        underlay.SetupRead(image, 0, image.GetFileLength(), 0);
        TextValue root;
        int line;
        std::string error;
        ASSERT_TRUE(ParseTextDocument(text, text + strlen(text), root, line, error));
        TextReadTransfer transfer(root, nullptr);
        if (withUnderlay)
            transfer.SetUnderlay(&underlay);
        holder.Transfer(transfer);
        EXPECT_FALSE(transfer.HasErrors());
        EXPECT_FALSE(underlay.HasReadFailed());
    }
}

// With the object's own image underneath, a field transferred through a
// local keeps its value when the text leaves it out; without, it is lost.
TEST(TextReadTransfer, TheObjectsImageKeepsFieldsReadThroughLocals)
{
    // The image holds the key as "5". The text names only "other", so the key comes from the image
    // and converts back to 5.
    KeyHolder kept;
    ReadOver(kept, "{\"other\": 3}", true);
    EXPECT_EQ(5, kept.code);
    EXPECT_EQ(3, kept.other);

    // Text wins over the image: "7" replaces the stored "5", while the omitted field stays 1.
    KeyHolder named;
    ReadOver(named, "{\"key\": \"7\"}", true);
    EXPECT_EQ(7, named.code);
    EXPECT_EQ(1, named.other);

    KeyHolder lost;
    ReadOver(lost, "{}", false);
    EXPECT_EQ(0, lost.code);
}
