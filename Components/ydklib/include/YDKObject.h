// The kit's boxes and typed container views.
//
// The core collections hold counted YOSObject values only. YDKObject<T>
// boxes one plain value as such an object; YDKObjectHandler<T> boxes values
// on the way into a collection and copies them out on the way back, and
// YOSInterfaceHandler stores interfaces as themselves. YDKArray, YDKList and
// YDKMap are one-pointer typed views of a core array, list or map, made
// through the bound object factory on first use.
//
// Boxes and views have plain counts: one thread at a time uses a box, or a
// view together with the boxes in it. Hand them over between threads, never
// share them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "YDKPtr.h"
#include "YDKString.h"
#include "YOSGeometry.h"
#include "YOSObject.h"

// ---- ordering helpers

inline int32_t YDKSign(int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// Address order as unsigned integers; never truncates on 64-bit.
inline int32_t YDKCompareAddresses(const void* a, const void* b)
{
    const uintptr_t x = reinterpret_cast<uintptr_t>(a);
    const uintptr_t y = reinterpret_cast<uintptr_t>(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Byte-wise in memory order: multi-byte numbers order by their
// little-endian bytes (256 before 1), which is consistent but not numeric.
inline int32_t YDKCompareBytes(const void* a, const void* b, size_t size)
{
    return YDKSign(std::memcmp(a, b, size));
}

// Collections by their contents; a view that never made its collection
// counts as empty.
int32_t YDKCompareCollections(YOSCollection* a, YOSCollection* b);

// ---- value order of boxes

// A record type gets its box order from a YDKBoxCompare function declared
// beside it (found by argument-dependent lookup, before the first box of it
// is made), which compares field by field:
//   inline int32_t YDKBoxCompare(const MY_RECORD& a, const MY_RECORD& b)
//   {
//       return YDKCompareMembers(std::tie(a.text, a.width), std::tie(b.text, b.width));
//   }
template <class T, class = void> struct YDKHasBoxCompare : std::false_type
{
};
template <class T>
struct YDKHasBoxCompare<T, std::void_t<decltype(YDKBoxCompare(std::declval<const T&>(), std::declval<const T&>()))>>
    : std::true_type
{
};

// How boxes of T order their values: YDKBoxCompare when T has one, else the
// bytes of values without padding (numbers, enums, records of such words).
// Records with padding or owning members must have a YDKBoxCompare: their
// bytes would order at random.
template <class T, class Enable = void> struct YDKObjectTraits
{
    static int32_t Compare(const T& a, const T& b)
    {
        if constexpr (YDKHasBoxCompare<T>::value)
        {
            return YDKSign(YDKBoxCompare(a, b));
        }
        else
        {
            static_assert(std::has_unique_object_representations_v<T> || std::is_floating_point_v<T>,
                          "a boxed record with padding or owning members needs a YDKBoxCompare "
                          "that compares it field by field");
            return YDKCompareBytes(&a, &b, sizeof(T));
        }
    }
};

template <> struct YDKObjectTraits<unsigned char>
{
    static int32_t Compare(unsigned char a, unsigned char b) { return int32_t(a) - int32_t(b); }
};

// Strings order by text.
template <> struct YDKObjectTraits<YDKString>
{
    static int32_t Compare(const YDKString& a, const YDKString& b)
    {
        YOSString* self = a.EnsureObject();
        const wchar_t* text = b.GetBuffer();
        if (self->IsEqual(text))
            return 0;
        return self->IsGreater(text) ? 1 : -1;
    }
};

template <class T> struct YDKObjectTraits<T*>
{
    static int32_t Compare(T* a, T* b) { return YDKCompareAddresses(a, b); }
};

template <class T> struct YDKObjectTraits<YDKPtr<T>>
{
    static int32_t Compare(const YDKPtr<T>& a, const YDKPtr<T>& b) { return YDKCompareAddresses(a.Get(), b.Get()); }
};

// One member of a record: a YDKString member compares by its handle (equal
// only when both records hold the same string object), anything else as its
// own box would.
inline int32_t YDKCompareMember(const YDKString& a, const YDKString& b)
{
    return YDKCompareAddresses(a.GetObjectHandle(), b.GetObjectHandle());
}
template <class T> int32_t YDKCompareMember(const T& a, const T& b)
{
    return YDKObjectTraits<T>::Compare(a, b);
}

// Field by field, in order; the first member that differs decides.
template <class TupleA, class TupleB, size_t... I>
int32_t YDKCompareMemberList(const TupleA& a, const TupleB& b, std::index_sequence<I...>)
{
    int32_t result = 0;
    ((result = YDKCompareMember(std::get<I>(a), std::get<I>(b)), result != 0) || ...);
    return result;
}
template <class... A, class... B>
int32_t YDKCompareMembers(const std::tuple<A...>& a, const std::tuple<B...>& b)
{
    static_assert(sizeof...(A) == sizeof...(B), "both records give the same members");
    return YDKCompareMemberList(a, b, std::index_sequence_for<A...>());
}

// The core's geometry records, boxed throughout the suite.
inline int32_t YDKBoxCompare(const YOSPOINT& a, const YOSPOINT& b)
{
    return YDKCompareMembers(std::tie(a.x, a.y), std::tie(b.x, b.y));
}
inline int32_t YDKBoxCompare(const YOSSIZE& a, const YOSSIZE& b)
{
    return YDKCompareMembers(std::tie(a.width, a.height), std::tie(b.width, b.height));
}
inline int32_t YDKBoxCompare(const YOSRECT& a, const YOSRECT& b)
{
    return YDKCompareMembers(std::tie(a.left, a.top, a.right, a.bottom), std::tie(b.left, b.top, b.right, b.bottom));
}
inline int32_t YDKBoxCompare(const YOSMATRIX& a, const YOSMATRIX& b)
{
    return YDKCompareMembers(std::tie(a.M11, a.M21, a.DX, a.M12, a.M22, a.DY),
                             std::tie(b.M11, b.M21, b.DX, b.M12, b.M22, b.DY));
}

// ---- boxes

// What every box shares: the one box type id (IID_YDKObjectBox) of every
// value type, and the boxed type, so that boxes of different types never
// read each other's values.
class YDKObjectBox : public YOSObject
{
public:
    virtual const std::type_info& GetValueType() = 0;
};

// Steps of every box's Compare before the values: the box itself, null,
// objects of other kinds (ordered by type id, as every core value object
// orders them) and boxes of other value types (ordered by type). Answers true
// with the result when they decide.
bool YDKCompareBoxPrologue(YDKObjectBox* self, YOSObject* other, int32_t& result);

// One value as a counted object (count 1 when made). Clone copies the value
// (a YDKString into a new string object, a YDKPtr by retaining the same
// interface); Compare orders boxes of one value type by YDKObjectTraits.
template <class T> class YDKObject final : public YDKObjectBox
{
public:
    YDKObject() : m_value(), m_nRefCount(1) {}
    explicit YDKObject(const T& value) : m_value(value), m_nRefCount(1) {}
    YDKObject(const YDKObject&) = delete;
    YDKObject& operator=(const YDKObject&) = delete;

    int32_t Retain() override { return ++m_nRefCount; }
    int32_t Release() override
    {
        const int32_t count = --m_nRefCount;
        if (count == 0)
            delete this;
        return count;
    }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YDKObjectBox, YOSObject>(this, id, out);
    }
    YOSBOOL Clone(YOSObject** out) override
    {
        *out = new YDKObject<T>(m_value);
        return 1;
    }
    int32_t Compare(YOSObject* other) override
    {
        int32_t result;
        if (YDKCompareBoxPrologue(this, other, result))
            return result;
        return YDKObjectTraits<T>::Compare(m_value, static_cast<YDKObject<T>*>(other)->m_value);
    }
    const YOSIID* GetTypeId() override { return &IID_YDKObjectBox; }
    const std::type_info& GetValueType() override { return typeid(T); }

    T& GetValue() { return m_value; }
    const T& GetValue() const { return m_value; }
    void SetValue(const T& value) { m_value = value; }

    // The box of T that `element` is, or null (not retained).
    static YDKObject<T>* FromElement(YOSInterface* element)
    {
        if (element == nullptr)
            return nullptr;
        YDKObjectBox* box = nullptr;
        if (!element->QueryInterface(IID_YDKObjectBox, reinterpret_cast<void**>(&box)))
            return nullptr;
        // The collection still holds the element.
        box->Release();
        if (box->GetValueType() != typeid(T))
            return nullptr;
        return static_cast<YDKObject<T>*>(box);
    }

private:
    // Only Release destroys a box.
    ~YDKObject() override = default;

    T m_value;
    int32_t m_nRefCount;
};

// ---- element policies

// Values boxed on the way in, copied out on the way back.
template <class T> struct YDKObjectHandler
{
    typedef T ValueType;
    // A new box (count 1) the caller releases once the collection holds it.
    static YDKObject<T>* NewElement(const T& value) { return new YDKObject<T>(value); }
    // False, leaving value alone, when the element is not a box of T.
    static bool GetValue(YOSInterface* element, T& value)
    {
        YDKObject<T>* box = YDKObject<T>::FromElement(element);
        if (box == nullptr)
            return false;
        value = box->GetValue();
        return true;
    }
};

// Interfaces (held as YDKPtr<I>) stored as themselves, without a box.
struct YOSInterfaceHandler
{
    // The interface retained for the caller, who releases it once the
    // collection holds it; null stays null.
    template <class I> static I* NewElement(const YDKPtr<I>& value)
    {
        I* p = value.Get();
        if (p != nullptr)
            p->Retain();
        return p;
    }
    // The element as I, retained for the receiver; false when it is not one.
    template <class I> static bool GetValue(YOSInterface* element, YDKPtr<I>& value)
    {
        if (element == nullptr)
        {
            value.Release();
            return false;
        }
        return element->QueryInterface(YOSIdOf<I>(), value.Receive()) != 0;
    }
};

template <class T> inline void YDKReleaseElement(T* element)
{
    if (element != nullptr)
        element->Release();
}

// ---- views

// The core collections, made through the bound object factory (a start-up
// fault that ends the process when it is not bound).
YOSArray* YDKCreateCollection(YOSArray*);
YOSList* YDKCreateCollection(YOSList*);
YOSMap* YDKCreateCollection(YOSMap*);

// The handle every view shares: null until first use. A copy clones the
// collection, so the copy holds the same element objects and adding to or
// removing from one view leaves the other alone.
template <class C> class YDKCollectionView
{
public:
    YDKCollectionView() : m_pCollection(nullptr) {}
    YDKCollectionView(const YDKCollectionView& other) : m_pCollection(other._NewClone()) {}
    YDKCollectionView(YDKCollectionView&& other) noexcept : m_pCollection(other.m_pCollection)
    {
        other.m_pCollection = nullptr;
    }
    ~YDKCollectionView() { YDKReleaseElement(m_pCollection); }

    YDKCollectionView& operator=(const YDKCollectionView& other)
    {
        if (this != &other)
            _Replace(other._NewClone());
        return *this;
    }
    YDKCollectionView& operator=(YDKCollectionView&& other) noexcept
    {
        if (this != &other)
        {
            _Replace(other.m_pCollection);
            other.m_pCollection = nullptr;
        }
        return *this;
    }

    // The collection, made on first use; the view keeps its reference.
    C* EnsureCollection() const
    {
        if (m_pCollection == nullptr)
            m_pCollection = YDKCreateCollection(static_cast<C*>(nullptr));
        return m_pCollection;
    }
    // The collection or null, without making one.
    C* GetCollection() const { return m_pCollection; }

    uint32_t GetCount() const { return EnsureCollection()->GetCount(); }
    uint32_t GetSize() const { return GetCount(); }
    bool IsEmpty() const { return EnsureCollection()->IsEmpty() != 0; }
    void RemoveAll() { EnsureCollection()->RemoveAll(); }

protected:
    // Makes an element of value through H, hands it to put (the collection
    // retains it) and lets go of the caller's reference.
    template <class H, class V, class Put> static void _Put(const V& value, Put put)
    {
        auto* element = H::NewElement(value);
        put(element);
        YDKReleaseElement(element);
    }

    // Calls f with each value in the collection's order.
    template <class H, class V, class F> void _ForEachValue(F f) const
    {
        _ForEachElement([&](YOSInterface* element) {
            V value{};
            H::GetValue(element, value);
            f(value);
        });
    }

    // Calls f with each element in the collection's order (map keys come as
    // copies, ascending); the elements are not retained.
    template <class F> void _ForEachElement(F f) const
    {
        YOSEnumeration* elements = nullptr;
        EnsureCollection()->CreateEnumeration(&elements);
        if (elements == nullptr)
            return;
        while (elements->HasMore())
        {
            YOSInterface* element = nullptr;
            elements->GetNext(&element);
            f(element);
        }
        elements->Release();
    }

private:
    C* _NewClone() const
    {
        YOSObject* copy = nullptr;
        EnsureCollection()->Clone(&copy);
        return static_cast<C*>(copy);
    }
    void _Replace(C* collection)
    {
        C* old = m_pCollection;
        m_pCollection = collection;
        YDKReleaseElement(old);
    }

    mutable C* m_pCollection;
};

template <class T, class H = YDKObjectHandler<T>> class YDKArray : public YDKCollectionView<YOSArray>
{
public:
    void Add(const T& value)
    {
        YOSArray* array = EnsureCollection();
        this->template _Put<H>(value, [&](YOSInterface* element) { array->Add(element); });
    }
    // Indexes past the end are ignored.
    void InsertAt(uint32_t index, const T& value)
    {
        YOSArray* array = EnsureCollection();
        if (index <= array->GetCount())
            this->template _Put<H>(value, [&](YOSInterface* element) { array->InsertAt(index, element); });
    }
    void SetAt(uint32_t index, const T& value)
    {
        YOSArray* array = EnsureCollection();
        if (index < array->GetCount())
            this->template _Put<H>(value, [&](YOSInterface* element) { array->SetAt(index, element); });
    }
    void RemoveAt(uint32_t index)
    {
        YOSArray* array = EnsureCollection();
        if (index < array->GetCount())
            array->RemoveAt(index);
    }
    // A copy of the value; T() past the end or for an element that is not a T.
    T GetAt(uint32_t index) const
    {
        T value{};
        YOSInterface* element = nullptr;
        if (EnsureCollection()->GetAt(index, &element))
            H::GetValue(element, value);
        return value;
    }
    T operator[](uint32_t index) const { return GetAt(index); }

    // Calls f(value) for each element in order.
    template <class F> void ForEach(F f) const { this->template _ForEachValue<H, T>(f); }
};

template <class T, class H = YDKObjectHandler<T>> class YDKList : public YDKCollectionView<YOSList>
{
public:
    void AddTail(const T& value)
    {
        YOSList* list = EnsureCollection();
        this->template _Put<H>(value, [&](YOSInterface* element) { list->AddTail(element); });
    }
    void AddHead(const T& value)
    {
        YOSList* list = EnsureCollection();
        this->template _Put<H>(value, [&](YOSInterface* element) { list->AddHead(element); });
    }
    // Copies of the first and last values; T() when the list is empty.
    T GetHead() const { return _Read(&YOSList::GetHead); }
    T GetTail() const { return _Read(&YOSList::GetTail); }
    void RemoveHead() { EnsureCollection()->RemoveHead(); }
    void RemoveTail() { EnsureCollection()->RemoveTail(); }
    // Takes the first (last) value out; false when the list is empty.
    bool PopHead(T& value) { return _Pop(&YOSList::PopHead, value); }
    bool PopTail(T& value) { return _Pop(&YOSList::PopTail, value); }

    // Calls f(value) for each element from head to tail.
    template <class F> void ForEach(F f) const { this->template _ForEachValue<H, T>(f); }

private:
    T _Read(YOSBOOL (YOSList::*read)(YOSInterface**)) const
    {
        T value{};
        YOSInterface* element = nullptr;
        if ((EnsureCollection()->*read)(&element))
            H::GetValue(element, value);
        return value;
    }
    bool _Pop(YOSBOOL (YOSList::*pop)(YOSInterface**), T& value)
    {
        YOSInterface* element = nullptr;
        if (!(EnsureCollection()->*pop)(&element))
            return false;
        const bool read = H::GetValue(element, value);
        // The list handed its own reference over.
        YDKReleaseElement(element);
        return read;
    }
};

// Keys are boxed (HK) into a temporary box per call; the map keeps its own
// copy of each key and orders keys by their Compare.
template <class K, class V, class HK = YDKObjectHandler<K>, class HV = YDKObjectHandler<V>>
class YDKMap : public YDKCollectionView<YOSMap>
{
public:
    // Inserts or replaces. A null interface key is ignored.
    void SetAt(const K& key, const V& value)
    {
        YOSMap* map = EnsureCollection();
        YOSObject* keyElement = HK::NewElement(key);
        if (keyElement == nullptr)
            return;
        auto* valueElement = HV::NewElement(value);
        map->SetAt(keyElement, valueElement);
        YDKReleaseElement(valueElement);
        keyElement->Release();
    }
    // Copies the value out (an interface retained for the receiver); false
    // when the key is missing.
    bool Lookup(const K& key, V& value) const
    {
        YOSMap* map = EnsureCollection();
        YOSObject* keyElement = HK::NewElement(key);
        if (keyElement == nullptr)
            return false;
        YOSInterface* element = nullptr;
        const bool found = map->Lookup(keyElement, &element) != 0;
        keyElement->Release();
        if (!found)
            return false;
        if (element == nullptr)
        {
            value = V{};
            return true;
        }
        return HV::GetValue(element, value);
    }
    bool Contains(const K& key) const
    {
        V value{};
        return Lookup(key, value);
    }
    void RemoveKey(const K& key)
    {
        YOSMap* map = EnsureCollection();
        YOSObject* keyElement = HK::NewElement(key);
        if (keyElement == nullptr)
            return;
        map->RemoveKey(keyElement);
        keyElement->Release();
    }

    // Calls f(key, value) for each entry in ascending key order.
    template <class F> void ForEach(F f) const
    {
        YOSMap* map = EnsureCollection();
        this->_ForEachElement([&](YOSInterface* keyElement) {
            K key{};
            HK::GetValue(keyElement, key);
            YOSInterface* valueElement = nullptr;
            V value{};
            if (map->Lookup(static_cast<YOSObject*>(keyElement), &valueElement))
                HV::GetValue(valueElement, value);
            f(key, value);
        });
    }
};

// Views as boxed values compare their collections' contents.
template <class T, class H> struct YDKObjectTraits<YDKArray<T, H>>
{
    static int32_t Compare(const YDKArray<T, H>& a, const YDKArray<T, H>& b)
    {
        return YDKCompareCollections(a.GetCollection(), b.GetCollection());
    }
};
template <class T, class H> struct YDKObjectTraits<YDKList<T, H>>
{
    static int32_t Compare(const YDKList<T, H>& a, const YDKList<T, H>& b)
    {
        return YDKCompareCollections(a.GetCollection(), b.GetCollection());
    }
};
template <class K, class V, class HK, class HV> struct YDKObjectTraits<YDKMap<K, V, HK, HV>>
{
    static int32_t Compare(const YDKMap<K, V, HK, HV>& a, const YDKMap<K, V, HK, HV>& b)
    {
        return YDKCompareCollections(a.GetCollection(), b.GetCollection());
    }
};

// The split result of YDKString::Tokenize.
typedef YDKArray<YDKString, YDKObjectHandler<YDKString>> YDKStringArray;
