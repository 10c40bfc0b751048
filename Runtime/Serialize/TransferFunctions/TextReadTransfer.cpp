/*
 * Turns JSON text into a tree of values that remember their lines, then reads an object's fields
 * out of that tree. ParseTextDocument feeds the library's parser through an iterator that counts
 * lines, and the parser's events build the tree in place. During the walk m_Current points at the
 * value being read, and each successful EnterMember or EnterElement must be paired with a Leave,
 * which restores the value and the path. A value that does not fit adds an error and the walk
 * carries on. ReportUnvisitedMembers relies on the marks set during the walk, so it comes last.
 */
#include "Runtime/Serialize/TransferFunctions/TextReadTransfer.h"
#include <limits>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <nlohmann/json.hpp>

const TextValue* TextValue::Find(const std::string& key) const
{
    if (kind != kObject)
        return nullptr;
    for (const TextMember& member : members)
    {
        if (member.key == key)
            return &member.value;
    }
    return nullptr;
}

TextMember* TextValue::FindMember(const std::string& key)
{
    if (kind != kObject)
        return nullptr;
    for (TextMember& member : members)
    {
        if (member.key == key)
            return &member;
    }
    return nullptr;
}

const char* TextValue::KindName() const
{
    switch (kind)
    {
        case kNull: return "null";
        case kBool: return "a boolean";
        case kInteger:
        case kUnsigned:
        case kFloat: return "a number";
        case kString: return "a string";
        case kArray: return "an array";
        case kObject: return "an object";
    }
    return "a value";
}

namespace
{
    // Reads a character buffer for the parser and counts lines on the way.
    // The parser reports a value once its last character is read, at most one
    // character later (a number ends at the character after it); that
    // character is on the value's line unless it is white space, so the line
    // of a value is the line of the last non-blank character read.
    struct LineCounter
    {
        int line = 1;
        int lastTokenLine = 1;
    };

    // Only the increment counts, and copies share one counter through the pointer. Going over the
    // same characters twice would count their lines twice.
    class LineCountingIterator
    {
    public:
        typedef std::input_iterator_tag iterator_category;
        typedef char value_type;
        typedef std::ptrdiff_t difference_type;
        typedef const char* pointer;
        typedef const char& reference;

        LineCountingIterator() = default;
        LineCountingIterator(const char* at, LineCounter* counter) : m_At(at), m_Counter(counter) {}

        const char& operator*() const { return *m_At; }
        LineCountingIterator& operator++()
        {
            char c = *m_At++;
            if (c == '\n')
                ++m_Counter->line;
            else if (c != ' ' && c != '\t' && c != '\r')
                m_Counter->lastTokenLine = m_Counter->line;
            return *this;
        }
        LineCountingIterator operator++(int)
        {
            LineCountingIterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const LineCountingIterator& other) const { return m_At == other.m_At; }
        bool operator!=(const LineCountingIterator& other) const { return m_At != other.m_At; }

    private:
        const char* m_At = nullptr;
        LineCounter* m_Counter = nullptr;
    };

    class TreeBuilder : public nlohmann::json_sax<nlohmann::json>
    {
    public:
        TreeBuilder(TextValue& root, const LineCounter& counter) : m_Root(root), m_Counter(counter) {}

        bool null() override { return Add(TextValue::kNull); }
        bool boolean(bool value) override
        {
            TextValue* v = Add(TextValue::kBool);
            v->boolean = value;
            return true;
        }
        bool number_integer(number_integer_t value) override
        {
            // -0 arrives here as a signed zero and is filed as unsigned, which keeps kInteger
            // strictly negative; ReadInteger counts on that.
            TextValue* v = Add(value < 0 ? TextValue::kInteger : TextValue::kUnsigned);
            v->integer = value;
            v->unsignedInteger = value < 0 ? 0 : uint64_t(value);
            v->number = double(value);
            return true;
        }
        bool number_unsigned(number_unsigned_t value) override
        {
            TextValue* v = Add(TextValue::kUnsigned);
            v->unsignedInteger = value;
            // Held at the top of the signed range instead of wrapping negative; the exact value
            // stays in unsignedInteger.
            v->integer = value > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(value);
            v->number = double(value);
            return true;
        }
        bool number_float(number_float_t value, const string_t&) override
        {
            // Numbers with a fraction or exponent land here, so 1.0 is a float and ReadInteger
            // refuses it.
            Add(TextValue::kFloat)->number = value;
            return true;
        }
        bool string(string_t& value) override
        {
            Add(TextValue::kString)->text = value;
            return true;
        }
        bool binary(binary_t&) override { return Fail("binary values are not supported"); }
        bool start_object(std::size_t) override
        {
            // Checked before the new level is added: with 512 open, the 513th is refused.
            if (m_Open.size() >= kMaxTextNesting)
                return TooDeep();
            m_Open.push_back(Add(TextValue::kObject));
            return true;
        }
        bool key(string_t& value) override
        {
            TextValue* object = m_Open.back();
            if (object->Find(value) != nullptr)
                return Fail("\"" + value + "\" is named twice in one object");
            TextMember member;
            member.key = value;
            member.keyLine = m_Counter.lastTokenLine;
            // The value is still null here; the next event's Add finds this member at the back and
            // fills it.
            object->members.push_back(std::move(member));
            return true;
        }
        bool end_object() override
        {
            m_Open.pop_back();
            return true;
        }
        bool start_array(std::size_t) override
        {
            if (m_Open.size() >= kMaxTextNesting)
                return TooDeep();
            m_Open.push_back(Add(TextValue::kArray));
            return true;
        }
        bool end_array() override
        {
            m_Open.pop_back();
            return true;
        }
        bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override
        {
            // The library's text starts with its own error tag; keep what it says.
            std::string what = ex.what();
            size_t at = what.find("syntax error");
            // The offending character was the last one read (or the text ended).
            m_ErrorAtCurrentLine = true;
            return Fail(at == std::string::npos ? what : what.substr(at));
        }

        int errorLine = 0;
        std::string error;

    private:
        // Picks the slot for the next value: the root when nothing is open, a new element in an
        // open array, or the value of the member key() just added. The pointer holds until the
        // same parent gets its next entry.
        TextValue* Add(TextValue::Kind kind)
        {
            TextValue* v;
            if (m_Open.empty())
                v = &m_Root;
            else if (m_Open.back()->kind == TextValue::kArray)
            {
                m_Open.back()->elements.emplace_back();
                v = &m_Open.back()->elements.back();
            }
            else
            {
                v = &m_Open.back()->members.back().value;
            }
            v->kind = kind;
            v->line = m_Counter.lastTokenLine;
            return v;
        }
        // The tree is walked and freed recursively: a nesting as deep as
        // the text allows would run the stack out.
        bool TooDeep()
        {
            return Fail("arrays and objects nested more than " + std::to_string(kMaxTextNesting) + " deep");
        }

        bool Fail(const std::string& message)
        {
            if (error.empty())
            {
                error = message;
                errorLine = m_ErrorAtCurrentLine ? m_Counter.line : m_Counter.lastTokenLine;
            }
            return false;
        }

        TextValue& m_Root;
        const LineCounter& m_Counter;
        // Open arrays and objects. Elements are added only to the innermost
        // one, so pointers to the outer ones stay valid.
        std::vector<TextValue*> m_Open;
        bool m_ErrorAtCurrentLine = false;
    };
}

bool ParseTextDocument(const char* begin, const char* end, TextValue& out, int& errorLine, std::string& error)
{
    // Add only fills in what it meets, so leftovers of an earlier parse must go first.
    out = TextValue();
    LineCounter counter;
    TreeBuilder builder(out, counter);
    // Both iterators and the builder share one counter. The last two arguments refuse text after
    // the document and refuse comments.
    bool ok = nlohmann::json::sax_parse(LineCountingIterator(begin, &counter), LineCountingIterator(end, &counter), &builder,
                                        nlohmann::json::input_format_t::json, true, false);
    if (!ok)
    {
        errorLine = builder.errorLine;
        error = builder.error.empty() ? std::string("the text could not be read") : builder.error;
        out = TextValue();
        return false;
    }
    return true;
}

// Keeps pointers into the tree and sets visited marks in it, so the tree must outlive the transfer
// and keep its shape during the walk.
TextReadTransfer::TextReadTransfer(TextValue& object, TextReferenceResolver* resolver, uint32_t options)
    : TransferBase(options), m_Current(&object), m_Resolver(resolver)
{
}

void TextReadTransfer::AddError(const std::string& message)
{
    AddError(m_Current ? m_Current->line : 0, m_Path, message);
}

void TextReadTransfer::AddError(int line, const std::string& path, const std::string& message)
{
    TextReadError e;
    e.line = line;
    e.path = path;
    e.message = message;
    m_Errors.push_back(std::move(e));
}

bool TextReadTransfer::EnterMember(const char* name)
{
    if (m_Current->kind != TextValue::kObject)
    {
        // Each field lookup on the same wrong value lands here: a class with ten fields read from
        // a number would otherwise give ten identical errors.
        for (const TextValue* v : m_NotObjects)
        {
            if (v == m_Current)
                return false;
        }
        m_NotObjects.push_back(m_Current);
        AddError(std::string("expected an object, found ") + m_Current->KindName());
        return false;
    }
    TextMember* member = m_Current->FindMember(name);
    if (member == nullptr)
        return false;
    // Marked before the value is read, so a field with a bad value is not reported a second time
    // as unknown.
    member->visited = true;
    // The path length is taken before the name is added: from ".m_A" (4 characters) entering x
    // gives ".m_A.x", and Leave cuts it back to 4.
    m_Stack.push_back(Frame{m_Current, m_Path.size()});
    m_Current = &member->value;
    m_Path += '.';
    m_Path += name;
    return true;
}

void TextReadTransfer::EnterElement(TextValue& element, size_t index)
{
    m_Stack.push_back(Frame{m_Current, m_Path.size()});
    m_Current = &element;
    m_Path += '[';
    m_Path += std::to_string(index);
    m_Path += ']';
}

void TextReadTransfer::Leave()
{
    m_Current = m_Stack.back().value;
    m_Path.resize(m_Stack.back().pathLength);
    m_Stack.pop_back();
}

// Null is not taken as an empty array. The container readers return on false before they clear, so
// the old contents survive.
bool TextReadTransfer::ExpectArray()
{
    if (m_Current->kind == TextValue::kArray)
        return true;
    AddError(std::string("expected an array, found ") + m_Current->KindName());
    return false;
}

bool TextReadTransfer::ReadString(std::string& out)
{
    if (m_Current->kind != TextValue::kString)
    {
        AddError(std::string("expected a string, found ") + m_Current->KindName());
        return false;
    }
    out = m_Current->text;
    return true;
}

bool TextReadTransfer::ReadBool(bool& out)
{
    if (m_Current->kind == TextValue::kBool)
    {
        out = m_Current->boolean;
        return true;
    }
    // Stored flags are bytes; 0 and 1 read as they would from a file.
    if (m_Current->kind == TextValue::kUnsigned && m_Current->unsignedInteger <= 1)
    {
        out = m_Current->unsignedInteger != 0;
        return true;
    }
    AddError(std::string("expected a boolean, found ") + m_Current->KindName());
    return false;
}

bool TextReadTransfer::ReadDouble(double& out)
{
    // JSON has no spelling for infinity, which stepped animation keys need
    // as slopes: these two strings, and no others, stand for it.
    if (m_Current->kind == TextValue::kString && (m_Current->text == "inf" || m_Current->text == "-inf"))
    {
        out = m_Current->text[0] == '-' ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        return true;
    }
    if (!m_Current->IsNumber())
    {
        AddError(std::string("expected a number, found ") + m_Current->KindName());
        return false;
    }
    out = m_Current->number;
    return true;
}

bool TextReadTransfer::ReadSingle(double& out)
{
    if (!ReadDouble(out))
        return false;
    // Past the float range a number would silently become an infinity;
    // only the "inf" spellings stand for one.
    if (std::isfinite(out) && std::isinf(float(out)))
    {
        // Reached by 1e39, for example, which is finite as a double but infinite as a float. A
        // value written as "inf" is not finite to begin with and is let through.
        char number[32];
        snprintf(number, sizeof number, "%g", out);
        AddError(std::string("expected a number from -3.4028235e+38 to 3.4028235e+38, found ") + number);
        return false;
    }
    return true;
}

bool TextReadTransfer::ReadInteger(int64_t minimum, uint64_t maximum, int64_t& signedOut, uint64_t& unsignedOut)
{
    const TextValue& v = *m_Current;
    bool whole = v.kind == TextValue::kInteger || v.kind == TextValue::kUnsigned;
    // One bound per kind is enough, because kUnsigned is never negative and kInteger always is.
    // For a signed byte, 200 fails on the maximum 127 and -129 on the minimum -128; for unsigned
    // types the minimum 0 turns away every negative number.
    bool inRange = whole && (v.kind == TextValue::kUnsigned ? v.unsignedInteger <= maximum : v.integer >= minimum);
    if (!inRange)
    {
        std::string range = "from " + std::to_string(minimum) + " to " + std::to_string(maximum);
        AddError(whole ? "expected an integer " + range + ", found " + (v.kind == TextValue::kUnsigned ? std::to_string(v.unsignedInteger) : std::to_string(v.integer))
                       : std::string("expected an integer ") + range + ", found " + v.KindName());
        return false;
    }
    // The caller uses the output that matches its type's signedness. For uint64_t,
    // 18446744073709551615 would come out of signedOut as -1, so it has to be taken from
    // unsignedOut.
    signedOut = v.kind == TextValue::kUnsigned ? int64_t(v.unsignedInteger) : v.integer;
    unsignedOut = v.kind == TextValue::kUnsigned ? v.unsignedInteger : 0;
    return true;
}

// instanceID changes only on a true return, so a reference that fails to resolve keeps its earlier
// value.
bool TextReadTransfer::TransferPPtr(int32_t& instanceID, void*)
{
    TextValue& v = *m_Current;
    if (v.kind == TextValue::kNull)
    {
        instanceID = 0;
        return true;
    }
    TextMember* ref = v.FindMember("ref");
    if (v.kind != TextValue::kObject || ref == nullptr)
    {
        AddError(std::string("expected a reference ({\"ref\": local ID}), found ") + v.KindName());
        return false;
    }
    // Marked ahead of the type checks below; a key other than ref and file stays unmarked and is
    // reported as unknown after the walk.
    ref->visited = true;
    std::string file;
    if (TextMember* fileMember = v.FindMember("file"))
    {
        fileMember->visited = true;
        if (fileMember->value.kind != TextValue::kString)
        {
            AddError(fileMember->value.line, m_Path + ".file", std::string("expected a file name, found ") + fileMember->value.KindName());
            return false;
        }
        file = fileMember->value.text;
    }
    const TextValue& id = ref->value;
    if (id.kind != TextValue::kUnsigned && id.kind != TextValue::kInteger)
    {
        AddError(id.line, m_Path + ".ref", std::string("expected a local ID, found ") + id.KindName());
        return false;
    }
    int64_t localID = id.kind == TextValue::kUnsigned ? int64_t(id.unsignedInteger) : id.integer;
    // Local ID 0 means null only within this file; with a file name it goes to the resolver like
    // any other ID.
    if (localID == 0 && file.empty())
    {
        instanceID = 0;
        return true;
    }
    std::string error;
    int32_t resolved = 0;
    if (m_Resolver == nullptr)
        error = "references cannot be resolved here";
    else if (m_Resolver->Resolve(file, localID, resolved, error))
    {
        const std::string type = m_ReferenceType ? m_ReferenceType : "";
        // The text between the brackets is the class: "PPtr<Mesh>" has 10 characters, so substr(5,
        // 4) gives "Mesh". More than 6 characters means the name is not empty; type strings of
        // another form skip the class check.
        const bool typed = type.size() > 6 && type.compare(0, 5, "PPtr<") == 0 && type.back() == '>';
        if (!typed || m_Resolver->CheckReferenceClass(file, localID, type.substr(5, type.size() - 6), error))
        {
            instanceID = resolved;
            return true;
        }
    }
    AddError(error);
    return false;
}

// First half of a pair: the caller learns the size here, then passes a buffer to
// TransferTypelessDataBytes. State left from an earlier pair is cleared first.
void TextReadTransfer::TransferTypelessData(unsigned int& size, const char* name, uint32_t metaFlags)
{
    m_TypelessBytes = nullptr;
    m_UnderlayTypelessSize = 0;
    if (UnderlayActive())
    {
        // Read even when the text names the field, because the image has to advance in step with
        // the top-level fields.
        m_Underlay->TransferTypelessData(m_UnderlayTypelessSize, name, metaFlags);
        size = m_UnderlayTypelessSize;
    }
    if (!EnterMember(name))
        return;
    if (ExpectArray())
    {
        for (size_t i = 0; i < m_Current->elements.size(); ++i)
        {
            // Each byte is checked before m_TypelessBytes is set, so the later copy can cast
            // without checks. One bad element drops the whole array and leaves size as it was
            // before the text.
            const TextValue& e = m_Current->elements[i];
            if (e.kind != TextValue::kUnsigned || e.unsignedInteger > 255)
            {
                AddError(e.line, m_Path + "[" + std::to_string(i) + "]", "expected a byte (0 to 255)");
                Leave();
                return;
            }
        }
        m_TypelessBytes = m_Current;
        size = unsigned(m_Current->elements.size());
    }
    Leave();
}

void TextReadTransfer::TransferTypelessDataBytes(unsigned int size, void* data)
{
    const TextValue* bytes = m_TypelessBytes;
    m_TypelessBytes = nullptr;
    // The image's bytes come next in its stream, so they are requested even when the text replaces
    // them. The caller's buffer is offered only when the sizes agree: with 100 bytes in the image
    // and a buffer of 40, null goes in instead.
    if (m_Underlay != nullptr && m_Depth == 0 && m_UnderlayTypelessSize != 0)
    {
        // The object's own bytes, kept when the text names none.
        m_Underlay->TransferTypelessDataBytes(m_UnderlayTypelessSize, bytes == nullptr && size == m_UnderlayTypelessSize ? data : nullptr);
    }
    if (bytes == nullptr || data == nullptr)
        return;
    unsigned char* out = static_cast<unsigned char*>(data);
    for (unsigned i = 0; i < size && i < bytes->elements.size(); ++i)
        out[i] = (unsigned char)bytes->elements[i].unsignedInteger;
}

namespace
{
    // Recursion goes no deeper than the tree, whose nesting the parser limits to 512. Paths grow
    // as in EnterMember and EnterElement, so both kinds of error name a field alike.
    void CollectUnvisited(TextReadTransfer& transfer, const TextValue& value, const std::string& path)
    {
        if (value.kind == TextValue::kArray)
        {
            for (size_t i = 0; i < value.elements.size(); ++i)
                CollectUnvisited(transfer, value.elements[i], path + "[" + std::to_string(i) + "]");
        }
        else if (value.kind == TextValue::kObject)
        {
            for (const TextMember& member : value.members)
            {
                if (!member.visited)
                    transfer.AddError(member.keyLine, path + "." + member.key, "unknown field");
                else
                    CollectUnvisited(transfer, member.value, path + "." + member.key);
            }
        }
    }
}

void TextReadTransfer::ReportUnvisitedMembers()
{
    // Only from the root: an object reached through an array or a visited
    // member is walked; a member never visited is reported, not its inside.
    if (!m_Stack.empty())
        return;
    // With the stack empty m_Current is the root again, so paths start empty. Each call adds its
    // errors anew, so one call per walk is enough.
    CollectUnvisited(*this, *m_Current, std::string());
}
