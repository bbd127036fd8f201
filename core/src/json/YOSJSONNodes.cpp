// JSON values, arrays and objects, and their text form.
#include "YOSJSONNodes.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "YDKPlatform.h"
#include "YOSValueObjects.h"

namespace
{
// Tabs before a nested container grow with each array item; beyond this
// many they would only make large arrays grow quadratically.
constexpr uint32_t kYOSJSONMaxTabs = 16;

// The node a clone answers, taking over the clone's reference; null (and the
// clone released) when the clone is no JSON node.
YOSJSONNode* YOSJSONCloneOf(YOSJSONNode* node, bool& ok)
{
    YOSObject* copy = nullptr;
    // Null copies to null without clearing ok, so an object member with no value survives cloning.
    if (node == nullptr)
        return nullptr;
    if (!node->Clone(&copy) || copy == nullptr)
    {
        ok = false;
        return nullptr;
    }
    YOSJSONNode* result = nullptr;
    if (!copy->QueryInterface(IID_YOSJSONNode, reinterpret_cast<void**>(&result)))
        ok = false;
    // The caller keeps the reference that the query answered. Dropping the clone's own one
    // balances the count, or gives the object up when it is no JSON node.
    copy->Release();
    return result;
}

// Steps 1 and 2 of Compare, then the other node's class: null, with `result`
// set, when those decide.
template <class T> T* YOSJSONComparable(YOSObject* self, YOSObject* other, int32_t& result)
{
    if (YOSComparePrologue(self, other, result))
        return nullptr;
    YOSJSONNodeCoreImpl* core = YOSJSONNodeCoreImpl::From(other);
    if (core == nullptr)
    {
        result = YOSCompareAddresses(self, other);
        return nullptr;
    }
    return static_cast<T*>(core);
}

// Compares rather than subtracts, as a difference can overflow: INT32_MIN against 1 gives -1 here.
template <class T> int32_t YOSJSONOrder(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

void YOSJSONPut(YOSJSONOutput& out, char c)
{
    out.Put(c);
}

void YOSJSONTabs(YOSJSONOutput& out, uint32_t level)
{
    // Level 3 writes 3 tabs, level 40 writes 16. Room and Commit work as a pair: Room gives space
    // for that many bytes, and Commit takes the end of what was really written.
    const uint32_t count = level < kYOSJSONMaxTabs ? level : kYOSJSONMaxTabs;
    char* to = out.Room(count);
    std::memset(to, '\t', count);
    out.Commit(to + count);
}

// What a byte needs in a quoted string: 0 nothing, else the letter of its
// short escape, or 'u' for \u00XX.
struct YOSJSONEscapes
{
    char letter[256] = {};
    constexpr YOSJSONEscapes()
    {
        // All control characters get the long form first; the assignments after the loop then
        // replace it for those with a short escape, so the order matters. Bytes from 0x80 up stay
        // 0, which lets UTF-8 sequences through unchanged.
        for (int c = 0; c < 0x20; ++c)
            letter[c] = 'u';
        letter['"'] = '"';
        letter['\\'] = '\\';
        letter['\b'] = 'b';
        letter['\f'] = 'f';
        letter['\n'] = 'n';
        letter['\r'] = 'r';
        letter['\t'] = 't';
    }
};
constexpr YOSJSONEscapes kYOSJSONEscapes;

// The longest an escape makes one byte.
constexpr size_t kYOSJSONEscapeGrowth = 6;

// Quotation marks, reverse solidi and control characters, escaped.
char* YOSJSONEscape(char* to, unsigned char c)
{
    const char letter = kYOSJSONEscapes.letter[c];
    *to++ = '\\';
    *to++ = letter;
    if (letter == 'u')
    {
        static const char kHex[] = "0123456789abcdef";
        *to++ = '0';
        *to++ = '0';
        *to++ = kHex[(c >> 4) & 0xF];
        *to++ = kHex[c & 0xF];
    }
    return to;
}

// Whether any of the eight bytes is a control character, a quotation mark
// or a reverse solidus.
bool YOSJSONWordNeedsEscape(uint64_t word)
{
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHighs = 0x8080808080808080ull;
    // The XOR turns each byte equal to the sought character into zero, and (x - 1) & ~x has its
    // high bit set for a zero byte. This tests eight bytes without a loop.
    const uint64_t quote = word ^ (kOnes * '"');
    const uint64_t solidus = word ^ (kOnes * '\\');
    // A byte below 0x20 wraps and sets its high bit: 0x1F - 0x20 is 0xFF, while 'a' gives 0x41.
    // Masking with ~word drops bytes from 0x80 up. A borrow can mark the byte above a hit by
    // mistake, but only when there is a real hit below it, so the yes-or-no answer stays exact.
    const uint64_t below = (word - kOnes * 0x20) & ~word;
    const uint64_t zeros = ((quote - kOnes) & ~quote) | ((solidus - kOnes) & ~solidus);
    return ((below | zeros) & kHighs) != 0;
}

// A quoted string: escapes as above, everything else as UTF-8. Text kept as
// it was read goes out in runs of its own bytes.
void YOSJSONQuoted(YOSJSONOutput& out, const YOSNodeText& text)
{
    // Pieces of the text whose escaped form surely fits one request.
    constexpr size_t kPiece = (YOSJSONOutput::kMostRoom - 2) / kYOSJSONEscapeGrowth;
    out.Put('"');
    if (!text.IsWide())
    {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(text.Bytes());
        const unsigned char* end = p + text.Units();
        while (p != end)
        {
            const size_t left = static_cast<size_t>(end - p);
            const unsigned char* pieceEnd = p + (left < kPiece ? left : kPiece);
            // Room is asked once per piece, for the worst case of six bytes per input byte, so the
            // inner loop writes without checking space.
            char* to = out.Room(static_cast<size_t>(pieceEnd - p) * kYOSJSONEscapeGrowth);
            while (p != pieceEnd)
            {
                // Clean stretches go eight bytes at a time. When a word holds a special byte, one
                // byte is handled singly and the word test is tried again from the next one, so
                // the position need not be a multiple of eight; memcpy allows for that.
                if (pieceEnd - p >= 8)
                {
                    uint64_t word;
                    std::memcpy(&word, p, sizeof(word));
                    if (!YOSJSONWordNeedsEscape(word))
                    {
                        std::memcpy(to, &word, sizeof(word));
                        to += sizeof(word);
                        p += sizeof(word);
                        continue;
                    }
                }
                const unsigned char c = *p++;
                if (kYOSJSONEscapes.letter[c] == 0)
                    *to++ = static_cast<char>(c);
                else
                    to = YOSJSONEscape(to, c);
            }
            out.Commit(to);
        }
    }
    else
    {
        const wchar_t* p = text.Wide();
        const wchar_t* end = p + text.Units();
        while (p != end)
        {
            const size_t left = static_cast<size_t>(end - p);
            const wchar_t* pieceEnd = p + (left < kPiece ? left : kPiece);
            // The same factor covers wide text, because a UTF-8 sequence takes at most 4 bytes and
            // an escape 6.
            char* to = out.Room(static_cast<size_t>(pieceEnd - p) * kYOSJSONEscapeGrowth);
            for (; p != pieceEnd; ++p)
            {
                // Each wchar_t is taken as a whole code point, so surrogate pairs are not joined.
                // The unsigned cast turns a negative value into a large one, which the scalar
                // check then replaces.
                uint32_t c = static_cast<uint32_t>(*p);
                if (c < 0x80)
                {
                    if (kYOSJSONEscapes.letter[c] == 0)
                        *to++ = static_cast<char>(c);
                    else
                        to = YOSJSONEscape(to, static_cast<unsigned char>(c));
                    continue;
                }
                // Surrogates and values above U+10FFFF become U+FFFD.
                if (!YOSIsScalarValue(c))
                    c = 0xFFFD;
                to += YDKEncodeUTF8(c, reinterpret_cast<unsigned char*>(to));
            }
            out.Commit(to);
        }
    }
    out.Put('"');
}

template <class T> void YOSJSONInteger(YOSJSONOutput& out, T value)
{
    // The longest results, -9223372036854775808 and 18446744073709551615, take 20 characters, so
    // to_chars cannot run out of space and its error code is not looked at.
    constexpr size_t kLongest = 24;
    char* to = out.Room(kLongest);
    out.Commit(std::to_chars(to, to + kLongest, value).ptr);
}

// The shortest text that reads back as the same double, in the C locale's
// form, always with a point or an exponent so that it reads back as a double.
bool YOSJSONDouble(YOSJSONOutput& out, double value)
{
    // JSON has no notation for infinity or NaN. Nothing has been written at this point, and the
    // false answer ends the whole write.
    if (!std::isfinite(value))
        return false;
    constexpr size_t kLongest = 64;
    char* to = out.Room(kLongest + 2);
    char* end = std::to_chars(to, to + kLongest, value).ptr;
    // 3.0 comes out of to_chars as "3" and gets ".0" appended, for which the two extra bytes were
    // reserved. 0.5 and 1e+30 already carry a mark and stay as they are.
    bool marked = false;
    for (const char* p = to; p != end; ++p)
        if (*p == '.' || *p == 'e' || *p == 'E')
            marked = true;
    if (!marked)
    {
        *end++ = '.';
        *end++ = '0';
    }
    out.Commit(end);
    return true;
}
} // namespace

// Walks whole trees for the containers with lists on the heap instead of recursion, so the depth
// of nesting does not use up the call stack. It works directly on the nodes' counts and child
// lists, and the array and object classes hand their clone, compare and release work to it.
class YOSJSONTreeWalk
{
public:
    // Releases every node of the list; a container that goes with its
    // release hands its children to the list first.
    static void ReleaseAll(std::vector<YOSJSONNode*>& nodes)
    {
        while (!nodes.empty())
        {
            YOSJSONNode* node = nodes.back();
            nodes.pop_back();
            if (node == nullptr)
                continue;
            // Nodes of other classes have no core to work on and are released through their
            // interface.
            YOSJSONNodeCoreImpl* core = YOSJSONNodeCoreImpl::Of(node);
            if (core == nullptr)
            {
                node->Release();
                continue;
            }
            // Counted down by hand, because an ordinary release of the last reference could run
            // the container's destructor and recurse into its children. A node that others still
            // hold keeps its children.
            if (--core->m_nRefCount != 0)
                continue;
            if (core->Kind() == YOS_JSON_ARRAY_NODE)
            {
                YOSNodeList<YOSJSONNode*>& items = static_cast<YOSJSONArrayImpl*>(core)->m_items;
                // The children's references move to the work list. Clearing the container
                // afterwards makes its destructor find nothing, so no child is released twice. For
                // [[1],2] the outer array goes first, then 2, the inner array and 1.
                nodes.insert(nodes.end(), items.begin(), items.end());
                items.clear();
            }
            else if (core->Kind() == YOS_JSON_OBJECT_NODE)
            {
                YOSNodeList<YOSJSONMember>& members = static_cast<YOSJSONObjectImpl*>(core)->m_members;
                for (const YOSJSONMember& member : members)
                {
                    // Null values may go in, as the loop skips them. The name belongs to the
                    // member alone and is freed here.
                    nodes.push_back(member.value);
                    YOSNodeText::Free(member.name);
                }
                members.clear();
            }
            core->_Free();
        }
    }

    // Compare of this container with another object, in the steps and the
    // order of comparing container by container, child after child.
    static int32_t Compare(YOSJSONNodeCoreImpl* self, YOSObject* other)
    {
        // The vector serves as a stack, and children are queued last to first, so they come off in
        // document order. Comparing [1,[2,3]] with [1,[2,4]] settles 1, opens the inner arrays,
        // settles 2 and ends at 3 against 4 with -1.
        std::vector<Pair> pending;
        int32_t result = _CompareOwn(self->Owner(), other, pending);
        while (result == 0 && !pending.empty())
        {
            const Pair pair = pending.back();
            pending.pop_back();
            // Set only for object members. The name decides before the value is looked at.
            if (pair.nameA != nullptr)
            {
                const int byName = pair.nameA->Compare(*pair.nameB);
                if (byName != 0)
                    return byName;
            }
            // A member may hold no value, and there is then nothing to call Compare on, so the
            // addresses decide.
            if (pair.a == nullptr || pair.b == nullptr)
                result = YOSCompareAddresses(pair.a, pair.b);
            else
                result = _CompareOwn(pair.a, pair.b, pending);
        }
        return result;
    }

    // A deep copy of this container; null and 0 when a node in it cannot be
    // cloned.
    static YOSBOOL Clone(YOSJSONNodeCoreImpl* self, YOSObject** out)
    {
        if (out == nullptr)
            return 0;
        YOSJSONNodeCoreImpl* copy = _EmptyLike(self);
        // Pairs of a source container and its still empty copy. Each copy is put in its parent as
        // soon as it is made and filled on a later turn, so the order of filling does not affect
        // the result.
        std::vector<std::pair<YOSJSONNodeCoreImpl*, YOSJSONNodeCoreImpl*>> pending(1, {self, copy});
        bool ok = true;
        // The copy of one child; a container is made empty and filled later.
        auto copyOf = [&](YOSJSONNode* node) -> YOSJSONNode* {
            // Values and nodes of other classes copy themselves. A node held in two places ends up
            // as two separate copies.
            YOSJSONNodeCoreImpl* core = node != nullptr ? _ContainerCore(node) : nullptr;
            if (core == nullptr)
                return YOSJSONCloneOf(node, ok);
            YOSJSONNodeCoreImpl* made = _EmptyLike(core);
            pending.emplace_back(core, made);
            return made->Owner();
        };
        while (ok && !pending.empty())
        {
            const std::pair<YOSJSONNodeCoreImpl*, YOSJSONNodeCoreImpl*> next = pending.back();
            pending.pop_back();
            if (next.first->Kind() == YOS_JSON_ARRAY_NODE)
            {
                YOSNodeList<YOSJSONNode*>& items = static_cast<YOSJSONArrayImpl*>(next.second)->m_items;
                for (YOSJSONNode* item : static_cast<YOSJSONArrayImpl*>(next.first)->m_items)
                {
                    YOSJSONNode* itemCopy = copyOf(item);
                    // A failed copy is null and must not be added, so the loop stops before the
                    // push.
                    if (!ok)
                        break;
                    items.push_back(itemCopy);
                }
            }
            else
            {
                YOSNodeList<YOSJSONMember>& members = static_cast<YOSJSONObjectImpl*>(next.second)->m_members;
                for (const YOSJSONMember& member : static_cast<YOSJSONObjectImpl*>(next.first)->m_members)
                {
                    YOSJSONNode* valueCopy = copyOf(member.value);
                    if (!ok)
                        break;
                    // Members are copied in their existing order, so the copy's names stay sorted,
                    // as the lookup by name requires.
                    members.push_back({YOSNodeText::CopyOf(member.name), valueCopy});
                }
            }
        }
        if (!ok)
        {
            // Every copy made so far already hangs from the top one, so releasing that frees them
            // all.
            copy->Owner()->Release();
            *out = nullptr;
            return 0;
        }
        *out = copy->Owner();
        return 1;
    }

    // Writes a node: each array item one tab level deeper than the one
    // before it, object members at their object's level.
    static bool Write(YOSJSONNodeCoreImpl* root, YOSJSONOutput& out)
    {
        // One container whose closing bracket is still due: the child to write next and the tab
        // level at which it was opened.
        struct Open
        {
            YOSJSONNodeCoreImpl* container;
            size_t index;
            uint32_t level;
        };
        std::vector<Open> open;
        // Writes a value at once. For a container it writes only the tabs and the opening bracket
        // and pushes it, leaving the children to the loop below.
        auto enter = [&](YOSJSONNodeCoreImpl* node, uint32_t at) {
            if (node->Kind() == YOS_JSON_VALUE_NODE)
                return static_cast<YOSJSONValueImpl*>(node)->Write(out);
            const bool array = node->Kind() == YOS_JSON_ARRAY_NODE;
            YOSJSONTabs(out, at);
            YOSJSONPut(out, array ? '[' : '{');
            open.push_back({node, 0, at});
            return true;
        };
        bool ok = enter(root, 0);
        while (ok && !open.empty())
        {
            Open& top = open.back();
            // The index is advanced and the level copied before enter is called, because enter may
            // grow the vector and leave the reference to its last entry dangling.
            const size_t index = top.index++;
            const uint32_t at = top.level;
            if (top.container->Kind() == YOS_JSON_ARRAY_NODE)
            {
                const YOSNodeList<YOSJSONNode*>& items = static_cast<YOSJSONArrayImpl*>(top.container)->m_items;
                if (index == items.size())
                {
                    YOSJSONPut(out, ']');
                    open.pop_back();
                    continue;
                }
                if (index != 0)
                    YOSJSONPut(out, ',');
                _Prefetch(items, index);
                YOSJSONNodeCoreImpl* item = YOSJSONNodeCoreImpl::Of(items[index]);
                // For a root array, an array at index 0 gets no tab and one at index 2 gets two.
                // Only containers write tabs, so for plain values the level has no effect.
                ok = item != nullptr && enter(item, at + static_cast<uint32_t>(index));
            }
            else
            {
                const YOSNodeList<YOSJSONMember>& members = static_cast<YOSJSONObjectImpl*>(top.container)->m_members;
                if (index == members.size())
                {
                    YOSJSONPut(out, '}');
                    open.pop_back();
                    continue;
                }
                if (index != 0)
                    YOSJSONPut(out, ',');
                _Prefetch(members, index);
                YOSJSONQuoted(out, *members[index].name);
                YOSJSONPut(out, ':');
                YOSJSONNodeCoreImpl* value =
                    members[index].value != nullptr ? YOSJSONNodeCoreImpl::Of(members[index].value) : nullptr;
                // A member without a value stops the write after its name and colon, with false as
                // the answer.
                ok = value != nullptr && enter(value, at);
            }
        }
        // A part that cannot be written ends the list it stands in, and
        // every list around it.
        for (auto it = open.crbegin(); it != open.crend(); ++it)
            YOSJSONPut(out, it->container->Kind() == YOS_JSON_ARRAY_NODE ? ']' : '}');
        return ok;
    }

    // Calls `visit` with every node a container holds directly.
    template <class Visit> static void VisitChildren(YOSJSONNodeCoreImpl* container, Visit visit)
    {
        if (container->Kind() == YOS_JSON_ARRAY_NODE)
        {
            for (YOSJSONNode* item : static_cast<YOSJSONArrayImpl*>(container)->m_items)
                visit(item);
        }
        else if (container->Kind() == YOS_JSON_OBJECT_NODE)
        {
            // Members without a value are skipped, so the visitor is not handed a null from an
            // object.
            for (const YOSJSONMember& member : static_cast<YOSJSONObjectImpl*>(container)->m_members)
                if (member.value != nullptr)
                    visit(member.value);
        }
    }

    static bool HasChildren(YOSJSONNodeCoreImpl* container)
    {
        // A cheap test that lets _MayHold skip its search for empty containers. A value node
        // answers false.
        if (container->Kind() == YOS_JSON_ARRAY_NODE)
            return !static_cast<YOSJSONArrayImpl*>(container)->m_items.empty();
        return container->Kind() == YOS_JSON_OBJECT_NODE &&
               !static_cast<YOSJSONObjectImpl*>(container)->m_members.empty();
    }

private:
    // Children lie apart from their containers in memory: a walk asks for
    // the next few ahead of time rather than wait for each in turn.
    static constexpr size_t kPrefetchAhead = 4;
    static void _PrefetchNode(YOSJSONNode* node) { __builtin_prefetch(node); }
    static void _PrefetchNode(const YOSJSONMember& member) { __builtin_prefetch(member.value); }
    template <class Entry> static void _Prefetch(const YOSNodeList<Entry>& children, size_t index)
    {
        // Index 0 asks for children 0 to 3, and each later index i only for child i + 3, so no
        // child is asked for twice. Near the end the range is empty. A null pointer does no harm,
        // since a prefetch does not fault.
        const size_t first = index == 0 ? 0 : index + kPrefetchAhead - 1;
        const size_t last = index + kPrefetchAhead < children.size() ? index + kPrefetchAhead : children.size();
        for (size_t i = first; i < last; ++i)
            _PrefetchNode(children[i]);
    }

    // Two nodes waiting to be compared, after their member names when they
    // are the values of two object members.
    struct Pair
    {
        // Plain pointers without references: both trees must stay unchanged while a comparison
        // runs. The two names are either both set or, for array items, both null.
        YOSJSONNode* a;
        YOSObject* b;
        const YOSNodeText* nameA;
        const YOSNodeText* nameB;
    };

    // The core of one of this file's arrays or objects; null for a value or
    // a node made elsewhere.
    static YOSJSONNodeCoreImpl* _ContainerCore(YOSJSONNode* node)
    {
        YOSJSONNodeCoreImpl* core = YOSJSONNodeCoreImpl::Of(node);
        return core != nullptr && core->Kind() != YOS_JSON_VALUE_NODE ? core : nullptr;
    }

    static YOSJSONNodeCoreImpl* _EmptyLike(YOSJSONNodeCoreImpl* container)
    {
        // Everything that is not an array is given an object, so only containers may be passed in.
        if (container->Kind() == YOS_JSON_ARRAY_NODE)
            return new YOSJSONArrayImpl();
        return new YOSJSONObjectImpl();
    }

    // Compares what a node holds itself (values whole) and queues the
    // children of two containers, first child last.
    static int32_t _CompareOwn(YOSJSONNode* node, YOSObject* other, std::vector<Pair>& pending)
    {
        // A node without a container core is compared by its own method. A value's Compare does
        // not come back here, so the walk does not recurse through it.
        YOSJSONNodeCoreImpl* core = _ContainerCore(node);
        if (core == nullptr)
            return node->Compare(other);
        int32_t result = 0;
        if (core->Kind() == YOS_JSON_ARRAY_NODE)
        {
            YOSJSONArrayImpl* array = YOSJSONComparable<YOSJSONArrayImpl>(node, other, result);
            if (array == nullptr)
                return result;
            const YOSNodeList<YOSJSONNode*>& mine = static_cast<YOSJSONArrayImpl*>(core)->m_items;
            const YOSNodeList<YOSJSONNode*>& theirs = array->m_items;
            // Differing counts decide before any child is looked at: [9] against [1,2] is settled
            // by 1 against 2 items.
            if (mine.size() != theirs.size())
                return YOSCountDifference(static_cast<uint32_t>(mine.size()), static_cast<uint32_t>(theirs.size()));
            for (size_t i = mine.size(); i > 0; --i)
                pending.push_back({mine[i - 1], theirs[i - 1], nullptr, nullptr});
            return 0;
        }
        YOSJSONObjectImpl* object = YOSJSONComparable<YOSJSONObjectImpl>(node, other, result);
        if (object == nullptr)
            return result;
        const YOSNodeList<YOSJSONMember>& mine = static_cast<YOSJSONObjectImpl*>(core)->m_members;
        const YOSNodeList<YOSJSONMember>& theirs = object->m_members;
        if (mine.size() != theirs.size())
            return YOSCountDifference(static_cast<uint32_t>(mine.size()), static_cast<uint32_t>(theirs.size()));
        // Members are paired by position. Both lists are sorted by name, so equal names line up,
        // and the first pair that differs decides.
        for (size_t i = mine.size(); i > 0; --i)
            pending.push_back({mine[i - 1].value, theirs[i - 1].value, mine[i - 1].name, theirs[i - 1].name});
        return 0;
    }
};

// Text gathers in one buffer and goes to the stream in Flush. The two pointers point into that
// buffer, so it must keep its size for the life of the object.
YOSJSONOutput::YOSJSONOutput(YOSIO* stream) : m_pStream(stream), m_buffer(kChunk + kMostRoom)
{
    m_pNext = m_buffer.data();
    m_pEnd = m_pNext + m_buffer.size();
}

void YOSJSONOutput::Append(const char* bytes, size_t count)
{
    while (count != 0)
    {
        // Cut into pieces because one Room request may cover at most kMostRoom bytes.
        const size_t piece = count < kMostRoom ? count : kMostRoom;
        char* to = Room(piece);
        std::memcpy(to, bytes, piece);
        Commit(to + piece);
        bytes += piece;
        count -= piece;
    }
}

bool YOSJSONOutput::Flush()
{
    const char* data = m_buffer.data();
    size_t left = static_cast<size_t>(m_pNext - data);
    while (m_bOk && left != 0)
    {
        // The stream counts in 32 bits, so a longer text goes out in parts of at most 268435456
        // bytes.
        const uint32_t count = left > 0x10000000 ? 0x10000000 : static_cast<uint32_t>(left);
        uint32_t written = 0;
        // A partial write is continued from where it stopped. An answer of 0 bytes would repeat
        // forever, and one above the request would make the remaining count wrap, so both count as
        // failure.
        if (!m_pStream->Write(data, 1, count, &written) || written == 0 || written > count)
            m_bOk = false;
        else
        {
            data += written;
            left -= written;
        }
    }
    // The buffer is emptied after a failure too. With m_bOk false the loop above is not entered
    // again, so later calls write nothing and answer false.
    m_pNext = m_buffer.data();
    return m_bOk;
}

// Leaves the last of the text in the output's buffer, so the caller has to flush it.
bool YOSJSONWrite(YOSJSONNodeCoreImpl* root, YOSJSONOutput& out)
{
    return YOSJSONTreeWalk::Write(root, out);
}

// Gives the list's references away and leaves the vector empty.
void YOSJSONReleaseAll(std::vector<YOSJSONNode*>& nodes)
{
    YOSJSONTreeWalk::ReleaseAll(nodes);
}

// ---- node core

YOSJSONNodeCoreImpl* YOSJSONNodeCoreImpl::From(YOSInterface* node)
{
    return YOSDocumentCoreOf<YOSJSONNodeCoreImpl>(node, YOS_JSON_NODE_CORE);
}

YOSJSONNodeCoreImpl* YOSJSONNodeCoreImpl::Of(YOSJSONNode* node)
{
    // Has to come first, because typeid on a dereferenced null pointer throws.
    if (node == nullptr)
        return nullptr;
    // The classes of this file are told apart by their type information,
    // one object per class in this module; anything else (a copy of these
    // classes in another module among them) is asked.
    const std::type_info* type = &typeid(*node);
    if (type == &typeid(YOSJSONValueImpl))
        return static_cast<YOSJSONValueImpl*>(static_cast<YOSJSONValue*>(node));
    if (type == &typeid(YOSJSONObjectImpl))
        return static_cast<YOSJSONObjectImpl*>(static_cast<YOSJSONObject*>(node));
    if (type == &typeid(YOSJSONArrayImpl))
        return static_cast<YOSJSONArrayImpl*>(static_cast<YOSJSONArray*>(node));
    return From(node);
}

YOSJSONNode* YOSJSONNodeCoreImpl::Owner()
{
    // The core and the node interface may lie at different addresses within the object, so the
    // cast goes through the concrete class. It relies on the kind passed to the constructor
    // matching that class.
    switch (m_nKind)
    {
    case YOS_JSON_VALUE_NODE:
        return static_cast<YOSJSONValueImpl*>(this);
    case YOS_JSON_ARRAY_NODE:
        return static_cast<YOSJSONArrayImpl*>(this);
    default:
        return static_cast<YOSJSONObjectImpl*>(this);
    }
}

namespace
{
// Nodes placed in a document's arena are destroyed through it, since their memory did not come
// from a single new; the others are deleted.
template <class T> void YOSJSONDestroy(T* node, bool inRegion)
{
    if (inRegion)
        YOSDocumentArena::DestroyNode(node);
    else
        delete node;
}
} // namespace

// Called once the count has reached zero. The kind picks the concrete class, so that the right
// destructor runs.
void YOSJSONNodeCoreImpl::_Free()
{
    switch (m_nKind)
    {
    case YOS_JSON_VALUE_NODE:
        YOSJSONDestroy(static_cast<YOSJSONValueImpl*>(this), m_bInRegion);
        break;
    case YOS_JSON_ARRAY_NODE:
        YOSJSONDestroy(static_cast<YOSJSONArrayImpl*>(this), m_bInRegion);
        break;
    default:
        YOSJSONDestroy(static_cast<YOSJSONObjectImpl*>(this), m_bInRegion);
        break;
    }
}

// Looks for this container below the node about to be added. If array A holds B, then adding A to
// B walks down from A, meets B and is refused. Such a ring would keep its counts above zero and
// send the tree walks round without end.
bool YOSJSONNodeCoreImpl::_MayHold(YOSJSONNode* node)
{
    YOSJSONNodeCoreImpl* core = Of(node);
    // A value has no children, and a node without a core cannot be looked into, so both are
    // accepted.
    if (core == nullptr || core->m_nKind == YOS_JSON_VALUE_NODE)
        return true;
    bool holdsThis = core == this;
    if (!holdsThis && !YOSJSONTreeWalk::HasChildren(core))
        return true;
    std::vector<YOSJSONNodeCoreImpl*> pending(1, core);
    // A container reachable by several paths is searched once, which keeps the cost down when
    // parts are shared.
    std::unordered_set<YOSJSONNodeCoreImpl*> seen(pending.begin(), pending.end());
    while (!holdsThis && !pending.empty())
    {
        YOSJSONNodeCoreImpl* container = pending.back();
        pending.pop_back();
        YOSJSONTreeWalk::VisitChildren(container, [&](YOSJSONNode* child) {
            YOSJSONNodeCoreImpl* childCore = Of(child);
            if (childCore == nullptr || childCore->m_nKind == YOS_JSON_VALUE_NODE)
                return;
            if (childCore == this)
                holdsThis = true;
            else if (seen.insert(childCore).second)
                pending.push_back(childCore);
        });
    }
    if (holdsThis)
        YOS_LOG(YOS_LOG_ERROR, Owner(), L"A JSON container cannot hold itself: the node is not added");
    return !holdsThis;
}

// ---- value

YOSJSONValueImpl::YOSJSONValueImpl(uint32_t valueType, uint64_t payload)
    : YOSJSONNodeBase<YOSJSONValue>(YOS_JSON_VALUE_NODE), m_nPayload(payload)
{
    m_nValueType = static_cast<uint8_t>(valueType);
}

YOSJSONValueImpl::YOSJSONValueImpl(const YOSNodeText* text)
    : YOSJSONNodeBase<YOSJSONValue>(YOS_JSON_VALUE_NODE), m_pText(text)
{
    // Takes ownership of the text, which the destructor frees.
    m_nValueType = YOS_JSON_STRING;
}

YOSJSONValueImpl::~YOSJSONValueImpl()
{
    if (m_nValueType == YOS_JSON_STRING)
        YOSNodeText::Free(m_pText);
}

YOSBOOL YOSJSONValueImpl::Clone(YOSObject** out)
{
    if (out == nullptr)
        return 0;
    // The range test relies on the type codes running without gaps from null to string.
    if (m_nValueType < YOS_JSON_NULL || m_nValueType > YOS_JSON_STRING)
    {
        YOS_LOG(YOS_LOG_ERROR, this, L"Invalid json object value type");
        *out = nullptr;
        return 0;
    }
    // A string gets its own copy of the text, because each value frees the text it holds.
    if (m_nValueType == YOS_JSON_STRING)
        *out = new YOSJSONValueImpl(YOSNodeText::CopyOf(m_pText));
    else
        *out = new YOSJSONValueImpl(m_nValueType, m_nPayload);
    return 1;
}

int32_t YOSJSONValueImpl::Compare(YOSObject* other)
{
    int32_t result = 0;
    YOSJSONValueImpl* value = YOSJSONComparable<YOSJSONValueImpl>(this, other, result);
    if (value == nullptr)
        return result;
    // There is no numeric conversion between types: an int 1 and an unsigned 1 are ordered by
    // address, not found equal.
    if (value->m_nValueType != m_nValueType)
        return YOSCompareAddresses(static_cast<YOSObject*>(this), other);
    switch (m_nValueType)
    {
    case YOS_JSON_NULL:
        return 0;
    case YOS_JSON_BOOL:
        return static_cast<int32_t>(GetBool()) - static_cast<int32_t>(value->GetBool());
    case YOS_JSON_INT:
        return YOSJSONOrder(GetInt(), value->GetInt());
    case YOS_JSON_UINT:
        return YOSJSONOrder(GetUInt(), value->GetUInt());
    case YOS_JSON_INT64:
        return YOSJSONOrder(GetInt64(), value->GetInt64());
    case YOS_JSON_UINT64:
        return YOSJSONOrder(GetUInt64(), value->GetUInt64());
    case YOS_JSON_DOUBLE:
    {
        // NaN orders after every number and equals another NaN.
        const double a = GetDouble();
        const double b = value->GetDouble();
        // Without this, both comparisons with NaN would be false and NaN would equal every number.
        // Here NaN against 1.0 gives 1, and 1.0 against NaN gives -1.
        if (std::isnan(a) || std::isnan(b))
            return std::isnan(a) == std::isnan(b) ? 0 : (std::isnan(a) ? 1 : -1);
        return YOSJSONOrder(a, b);
    }
    case YOS_JSON_STRING:
        return m_pText->Compare(*value->m_pText);
    default:
        YOS_LOG(YOS_LOG_ERROR, this, L"Invalid json object value type");
        return 0;
    }
}

YOSBOOL YOSJSONValueImpl::GetString(YOSString** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    // Other types are not converted to text; the caller gets null and 0.
    if (m_nValueType != YOS_JSON_STRING)
        return 0;
    return m_pText->CopyTo(out) ? 1 : 0;
}

// False comes from an infinite or NaN double or an unknown type; the tree walk then stops and
// closes its open brackets.
bool YOSJSONValueImpl::Write(YOSJSONOutput& out)
{
    switch (m_nValueType)
    {
    case YOS_JSON_NULL:
        out.Append("null", 4);
        return true;
    case YOS_JSON_BOOL:
        if (GetBool() != 0)
            out.Append("true", 4);
        else
            out.Append("false", 5);
        return true;
    case YOS_JSON_INT:
        YOSJSONInteger(out, GetInt());
        return true;
    case YOS_JSON_UINT:
        YOSJSONInteger(out, GetUInt());
        return true;
    case YOS_JSON_INT64:
        YOSJSONInteger(out, GetInt64());
        return true;
    case YOS_JSON_UINT64:
        YOSJSONInteger(out, GetUInt64());
        return true;
    case YOS_JSON_DOUBLE:
        return YOSJSONDouble(out, GetDouble());
    case YOS_JSON_STRING:
        YOSJSONQuoted(out, *m_pText);
        return true;
    default:
        return false;
    }
}

// ---- array

YOSJSONArrayImpl::~YOSJSONArrayImpl()
{
    // Does nothing when the tree walk destroys the array, as the items have been taken out by
    // then.
    RemoveAll();
}

YOSBOOL YOSJSONArrayImpl::Clone(YOSObject** out)
{
    return YOSJSONTreeWalk::Clone(this, out);
}

int32_t YOSJSONArrayImpl::Compare(YOSObject* other)
{
    return YOSJSONTreeWalk::Compare(this, other);
}

YOSBOOL YOSJSONArrayImpl::GetItems(YOSList** out)
{
    if (out == nullptr)
        return 0;
    // The caller gets a new list, so adding to or removing from it leaves the array as it is.
    if (!g_pYOSObjectFactory->CreateList(out) || *out == nullptr)
        return 0;
    for (YOSJSONNode* item : m_items)
        (*out)->AddTail(item);
    return 1;
}

void YOSJSONArrayImpl::Add(YOSJSONNode* node)
{
    // The check comes before Retain, so a refused node keeps its count. The method returns
    // nothing, so the caller cannot tell a refusal.
    if (node == nullptr || !_MayHold(node))
        return;
    node->Retain();
    m_items.push_back(node);
}

YOSBOOL YOSJSONArrayImpl::_Insert(YOSJSONNode* node, YOSJSONNode* reference, size_t offset)
{
    if (node == nullptr)
        return 0;
    for (size_t i = 0; i < m_items.size(); ++i)
    {
        // The first match of the reference counts. With [A,B], inserting N after A finds index 0,
        // adds offset 1 and gives [A,N,B]; offset 0 gives [N,A,B]. The search for a ring runs only
        // after the reference is found.
        if (m_items[i] != reference)
            continue;
        if (!_MayHold(node))
            return 0;
        node->Retain();
        m_items.insert(i + offset, node);
        return 1;
    }
    return 0;
}

YOSBOOL YOSJSONArrayImpl::InsertBefore(YOSJSONNode* node, YOSJSONNode* reference)
{
    return _Insert(node, reference, 0);
}

YOSBOOL YOSJSONArrayImpl::InsertAfter(YOSJSONNode* node, YOSJSONNode* reference)
{
    return _Insert(node, reference, 1);
}

void YOSJSONArrayImpl::Remove(YOSJSONNode* node)
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i] == node)
        {
            // Taken out before the release, so the array does not point to a node that may be
            // gone. When a node occurs twice, one call removes only its first place.
            m_items.erase(i);
            node->Release();
            return;
        }
}

void YOSJSONArrayImpl::RemoveAll()
{
    if (m_items.empty())
        return;
    // The items move to a separate list and the array is emptied first, so nothing reached during
    // the release sees half-released items.
    std::vector<YOSJSONNode*> items(m_items.begin(), m_items.end());
    m_items.clear();
    YOSJSONTreeWalk::ReleaseAll(items);
}

// ---- object

YOSJSONObjectImpl::~YOSJSONObjectImpl()
{
    RemoveAll();
}

YOSBOOL YOSJSONObjectImpl::Clone(YOSObject** out)
{
    return YOSJSONTreeWalk::Clone(this, out);
}

int32_t YOSJSONObjectImpl::Compare(YOSObject* other)
{
    return YOSJSONTreeWalk::Compare(this, other);
}

YOSBOOL YOSJSONObjectImpl::GetNames(YOSList** out)
{
    if (out == nullptr)
        return 0;
    if (!g_pYOSObjectFactory->CreateList(out) || *out == nullptr)
        return 0;
    // Names come out in the members' sorted order, not in the order they were set. A name that
    // cannot be copied is left out.
    for (const YOSJSONMember& member : m_members)
    {
        YOSString* name = nullptr;
        if (member.name->CopyTo(&name))
        {
            (*out)->AddTail(name);
            // Gives up the reference from CopyTo, leaving the one the list holds.
            name->Release();
        }
    }
    return 1;
}

size_t YOSJSONObjectImpl::_Find(const wchar_t* name, bool& found) const
{
    // Binary search that needs the members sorted by name: those before low sort before the name,
    // and those from high on sort after it. Looking for "d" in "a", "c", "e" moves low to 2, then
    // high to 2, and answers 2, the place where "d" belongs.
    size_t low = 0;
    size_t high = m_members.size();
    while (low < high)
    {
        const size_t middle = low + (high - low) / 2;
        const int order = m_members[middle].name->Compare(name);
        if (order == 0)
        {
            found = true;
            return middle;
        }
        if (order < 0)
            low = middle + 1;
        else
            high = middle;
    }
    found = false;
    return low;
}

YOSBOOL YOSJSONObjectImpl::GetMember(const wchar_t* name, YOSJSONNode** out)
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    if (name == nullptr)
        return 0;
    bool found = false;
    const size_t at = _Find(name, found);
    // A member with a null value is reported like a missing one, although GetNames still lists it.
    // The node is handed out without a new reference, so it lasts only as long as something holds
    // it.
    if (!found || m_members[at].value == nullptr)
        return 0;
    *out = m_members[at].value;
    return 1;
}

void YOSJSONObjectImpl::SetMember(const wchar_t* name, YOSJSONNode* node)
{
    // A null node is accepted and stored as a member without a value; it does not remove the
    // member.
    if (name == nullptr || (node != nullptr && !_MayHold(node)))
        return;
    // Retained before the old value is released, since setting the same node again could otherwise
    // free it in between.
    if (node != nullptr)
        node->Retain();
    bool found = false;
    const size_t at = _Find(name, found);
    if (!found)
    {
        // Inserting at the place the search answered keeps the names sorted.
        m_members.insert(at, {YOSNodeText::FromWide(name), node});
        return;
    }
    YOSJSONNode* old = m_members[at].value;
    // The new value is in place before the old one is released, so the member does not point to a
    // node that may be gone. The stored name is kept.
    m_members[at].value = node;
    if (old != nullptr)
        old->Release();
}

void YOSJSONObjectImpl::RemoveMember(const wchar_t* name)
{
    if (name == nullptr)
        return;
    bool found = false;
    const size_t at = _Find(name, found);
    if (!found)
        return;
    // Copied out first, because the erase drops the entry while its name and value still have to
    // be freed.
    const YOSJSONMember member = m_members[at];
    m_members.erase(at);
    YOSNodeText::Free(member.name);
    if (member.value != nullptr)
        member.value->Release();
}

void YOSJSONObjectImpl::RemoveAll()
{
    if (m_members.empty())
        return;
    std::vector<YOSJSONNode*> values;
    // The list is filled and the members cleared before any release. ReleaseAll then frees nested
    // containers without recursion and skips the null values.
    values.reserve(m_members.size());
    for (const YOSJSONMember& member : m_members)
    {
        values.push_back(member.value);
        YOSNodeText::Free(member.name);
    }
    m_members.clear();
    YOSJSONTreeWalk::ReleaseAll(values);
}
