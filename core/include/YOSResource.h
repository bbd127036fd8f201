// Resource archives, their tables and string tables.
//
// A resource archive is a zip file (".yrf") whose index document
// ("resource.xml") may be accompanied by a localized variant named with the
// locale in square brackets ("resource[fr_fr].xml"), merged over it when the
// archive is opened. Each table kind ("STRINGTABLE", "IMAGETABLE", ...) is
// built once, at that moment, by the property factory registered for it.
//
// The factory serves every thread. A resource is shared between threads: its
// document and tables never change after the open; a stream it lends out is
// used by one thread at a time. String tables are read-only and need no lock.
#pragma once

#include "YOSInterface.h"

class YOSResource;
class YOSResourceProperty;
class YOSResourcePropertyFactory;
class YOSString;
class YOSIO;

class YOSResourceFactory : public YOSInterface
{
public:
    // Opens an archive (a path, or a name in the resource folder) with its
    // index document; false and null when the index cannot be loaded.
    virtual YOSBOOL OpenResource(const wchar_t* archive, const wchar_t* indexEntry, YOSResource** out) = 0;
};

// Where plug-ins register the table kinds they build. A registration reaches
// only archives opened afterwards.
class YOSResourcePropertyManager : public YOSInterface
{
public:
    // Replaces an earlier factory of the same table name; always true.
    virtual YOSBOOL RegisterPropertyFactory(const wchar_t* name, YOSResourcePropertyFactory* factory) = 0;
    virtual YOSBOOL UnregisterPropertyFactory(const wchar_t* name) = 0;
};

class YOSResourcePropertyFactory : public YOSInterface
{
public:
    // Builds the table of its kind from the resource; false and null when the
    // resource has none.
    virtual YOSBOOL CreateProperty(YOSResource* resource, YOSResourceProperty** out) = 0;
};

class YOSResource : public YOSInterface
{
public:
    // The table of exactly that name ("STRINGTABLE", ...), retained; callers
    // ask it for the table's own interface.
    virtual YOSBOOL GetProperty(const wchar_t* name, YOSResourceProperty** out) = 0;
    // The index document, merged with its localized variant; every caller
    // gets the same document.
    virtual YOSBOOL GetDocument(YOSXMLDocument** out) = 0;
    // A stream at the start of the named entry; Close ends the entry. An
    // empty name gives a file stream over the whole archive.
    virtual YOSBOOL OpenStream(const wchar_t* entry, YOSIO** out) = 0;
};

class YOSResourceProperty : public YOSInterface
{
public:
    virtual YOSBOOL GetPropertyName(YOSString** out) = 0;
};

class YOSStringTable : public YOSResourceProperty
{
public:
    // The text of exactly that key, owned by the table, or null.
    virtual const wchar_t* GetString(const wchar_t* key) = 0;
};
