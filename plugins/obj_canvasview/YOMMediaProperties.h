// The descriptive entries of a multimedia object's properties (read-only,
// written when saved, value type) and the conversion of values between
// their stored form and text.
#pragma once

#include "YDKString.h"

class YOMObject;
class YOSObject;
class YOSString;

// Value types of "_TYPE_<name>"; a property without one is a string.
#define YOM_PROPERTY_TYPE_STRING L"STRING"
#define YOM_PROPERTY_TYPE_XML L"XML"

bool IsMultimediaPropertyReadOnly(YOMObject* object, const wchar_t* name);
bool IsMultimediaPropertySerialized(YOMObject* object, const wchar_t* name);
YDKString GetMultimediaPropertyType(YOMObject* object, const wchar_t* name);

// The value as text: a copy of a string, an XML element written out with
// the kit's declaration; out is null when nothing could be made.
void GetPropertyValueAsString(const wchar_t* type, YOSObject* value, YOSString** out);
// The value of a text: a copy for strings, the parsed element for XML
// (control characters other than tab, line feed and carriage return read
// as spaces); false and null when nothing could be made.
bool SetPropertyValueFromString(const wchar_t* type, YOSString* text, YOSObject** out);
