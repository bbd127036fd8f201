// Value objects and the core collections.
//
// Value objects (strings, collections, shapes, transforms, document nodes)
// have plain counts and no locks: one thread at a time uses an object, and a
// collection together with its elements. Data objects count atomically.
#pragma once

#include "YOSInterface.h"

class YOSEnumeration;

class YOSObject : public YOSInterface
{
public:
    // A new object of the same kind with the same contents (count 1).
    virtual YOSBOOL Clone(YOSObject** out) = 0;
    // 0 when equal; only the sign orders. Objects of different kinds order by
    // their type ids.
    virtual int32_t Compare(YOSObject* other) = 0;
    // The id of the most specific interface; valid for the program's life.
    virtual const YOSIID* GetTypeId() = 0;
};

// Collections hold one reference on each non-null element; reading
// operations hand elements out without a reference.
class YOSCollection : public YOSObject
{
public:
    virtual YOSBOOL IsEmpty() = 0;
    virtual uint32_t GetCount() = 0;
    virtual void RemoveAll() = 0;
    virtual YOSBOOL CreateEnumeration(YOSEnumeration** out) = 0;
};

// Forward iterator. Call GetNext only after HasMore answered true; the
// collection must not gain or lose elements while an enumeration is in use.
class YOSEnumeration : public YOSInterface
{
public:
    virtual YOSBOOL HasMore() = 0;
    virtual YOSBOOL GetNext(YOSInterface** out) = 0;
};

// A byte buffer. An attached buffer is immutable and shared by Clone.
// Retain and Release are atomic; the contents are not locked.
class YOSData : public YOSObject
{
public:
    virtual YOSBOOL IsAttached() = 0;
    virtual const uint8_t* GetData() = 0;
    virtual uint32_t GetSize() = 0;
    virtual YOSBOOL SetData(const void* bytes, uint32_t size) = 0;
};

class YOSArray : public YOSCollection
{
public:
    virtual void Compact() = 0;
    virtual void SetSize(uint32_t size) = 0;
    virtual void Add(YOSInterface* element) = 0;
    // Index at most the count; not checked.
    virtual void InsertAt(uint32_t index, YOSInterface* element) = 0;
    // Index below the count; not checked.
    virtual void SetAt(uint32_t index, YOSInterface* element) = 0;
    virtual void RemoveAt(uint32_t index) = 0;
    virtual YOSBOOL GetAt(uint32_t index, YOSInterface** out) = 0;
};

// Element lookups of a list are by identity, never by Compare.
class YOSList : public YOSCollection
{
public:
    virtual void AddTail(YOSInterface* element) = 0;
    virtual void AddHead(YOSInterface* element) = 0;
    virtual YOSBOOL InsertBefore(YOSInterface* existing, YOSInterface* element) = 0;
    virtual YOSBOOL InsertAfter(YOSInterface* existing, YOSInterface* element) = 0;
    virtual void Remove(YOSInterface* element) = 0;
    virtual void RemoveHead() = 0;
    virtual void RemoveTail() = 0;
    virtual YOSBOOL GetHead(YOSInterface** out) = 0;
    virtual YOSBOOL GetTail(YOSInterface** out) = 0;
    // Hand the list's own reference to the caller.
    virtual YOSBOOL PopHead(YOSInterface** out) = 0;
    virtual YOSBOOL PopTail(YOSInterface** out) = 0;
};

// Ordered by the keys' Compare. The map stores a Clone of each key; its
// enumeration yields copies of the keys in ascending order.
class YOSMap : public YOSCollection
{
public:
    virtual void SetAt(YOSObject* key, YOSInterface* value) = 0;
    virtual void RemoveKey(YOSObject* key) = 0;
    virtual YOSBOOL Lookup(YOSObject* key, YOSInterface** out) = 0;
};

// Holds the elements given (not copies); the first of equal elements stays.
class YOSSet : public YOSCollection
{
public:
    virtual void Add(YOSObject* element) = 0;
    virtual void AddCollection(YOSCollection* collection) = 0;
    virtual void Remove(YOSObject* element) = 0;
    virtual void RemoveCollection(YOSCollection* collection) = 0;
    virtual YOSBOOL Contains(YOSObject* element) = 0;
    virtual YOSBOOL ContainsCollection(YOSCollection* collection) = 0;
};

// Named values; stores and hands out copies.
class YOSMetadata : public YOSCollection
{
public:
    virtual void SetValue(const wchar_t* name, YOSObject* value) = 0;
    virtual void RemoveValue(const wchar_t* name) = 0;
    virtual YOSBOOL GetValue(const wchar_t* name, YOSObject** out) = 0;
};

// Wide (UTF-32) text; may hold 0 characters, the length says where it ends.
class YOSString : public YOSObject
{
public:
    virtual uint32_t GetLength() = 0;
    virtual YOSBOOL IsEmpty() = 0;
    virtual void Clear() = 0;
    virtual wchar_t GetAt(uint32_t index) = 0;
    virtual void SetAt(uint32_t index, wchar_t ch) = 0;
    virtual const wchar_t* GetBuffer() = 0;
    virtual void Assign(wchar_t ch) = 0;
    virtual void Assign(const wchar_t* text) = 0;
    virtual void Append(wchar_t ch) = 0;
    virtual void Append(const wchar_t* text) = 0;
    virtual YOSBOOL IsEqual(const wchar_t* text) = 0;
    virtual YOSBOOL IsNotEqual(const wchar_t* text) = 0;
    virtual YOSBOOL IsLess(const wchar_t* text) = 0;
    virtual YOSBOOL IsGreater(const wchar_t* text) = 0;
    virtual YOSBOOL IsLessOrEqual(const wchar_t* text) = 0;
    virtual YOSBOOL IsGreaterOrEqual(const wchar_t* text) = 0;
    virtual YOSBOOL SubString(uint32_t start, uint32_t count, YOSString** out) = 0;
    virtual uint32_t FindChar(wchar_t ch, uint32_t start) = 0;
    virtual uint32_t Find(const wchar_t* text, uint32_t start) = 0;
    virtual uint32_t ReverseFindChar(wchar_t ch, uint32_t start) = 0;
    virtual uint32_t ReverseFind(const wchar_t* text, uint32_t start) = 0;
};

// Makes the value objects. May be called from any thread.
class YOSObjectFactory : public YOSInterface
{
public:
    virtual YOSBOOL CreateEmptyString(YOSString** out) = 0;
    virtual YOSBOOL CreateStringFromChar(wchar_t ch, YOSString** out) = 0;
    virtual YOSBOOL CreateString(const wchar_t* text, YOSString** out) = 0;
    // Expands %NAME% macros through the core string tables.
    virtual YOSBOOL GetMacroValue(const wchar_t* text, YOSString** out) = 0;
    virtual YOSBOOL CreateData(const void* bytes, uint32_t size, YOSBOOL attached, YOSData** out) = 0;
    virtual YOSBOOL CreateArray(YOSArray** out) = 0;
    virtual YOSBOOL CreateList(YOSList** out) = 0;
    virtual YOSBOOL CreateMap(YOSMap** out) = 0;
    virtual YOSBOOL CreateMetadata(YOSMetadata** out) = 0;
    virtual YOSBOOL CreateSet(YOSSet** out) = 0;
    // A random version-4 identifier as 36 lowercase characters.
    virtual YOSBOOL CreateGuidString(YOSString** out) = 0;
};
