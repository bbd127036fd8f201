// Resource archives, their tables and string tables.
#pragma once

#include "YOSInterface.h"

class YOSResource;
class YOSResourceProperty;
class YOSString;
class YOSIO;

class YOSResourceFactory : public YOSInterface
{
public:
    // Opens an archive (a path, or a name in the resource folder) with its
    // index document; false and null when the index cannot be loaded.
    virtual YOSBOOL OpenResource(const wchar_t* archive, const wchar_t* indexEntry, YOSResource** out) = 0;
};

class YOSResourcePropertyManager : public YOSInterface
{
};

class YOSResourcePropertyFactory : public YOSInterface
{
};

class YOSResource : public YOSInterface
{
public:
    // The table of exactly that name ("STRINGTABLE", ...), retained; callers
    // ask it for the table's own interface.
    virtual YOSBOOL GetProperty(const wchar_t* name, YOSResourceProperty** out) = 0;
    virtual YOSBOOL GetDocument(YOSXMLDocument** out) = 0;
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
