// Routines the vote model's exports, lists and reports share: the field
// writer of the CSV and text forms, the short forms of true-or-false answer
// words, number and date texts, and a serializer base that keeps its type
// name, description and extensions.
#pragma once

#include <cstdint>
#include <string>

#include "YDKCounted.h"
#include "YOSSystem.h"
#include "YVMSerializer.h"

// Appends one field: quoted (inner quotes doubled) when it holds a double
// quote, comma, TAB, LF or CR, then the separator, or CR LF for the last.
// A text a spreadsheet would take for a formula goes out behind a "'".
void YVMFormatField(std::wstring& line, const std::wstring& text, wchar_t separator, bool last);

// Whether a field's text needs the leading "'": it begins with '=', '+',
// '-', '@', TAB or CR and is not a plain number ("-2.5", "+3", "-50.0%"),
// or it is a run of "'" before such a text, so that a reader that drops one
// "'" (YVMUnguardField) gets every text back as it was.
bool YVMNeedsFormulaGuard(const std::wstring& text);
// A field as read back: one leading "'" goes when what follows needs it.
std::wstring YVMUnguardField(const std::wstring& text);

// The short form of a true-or-false answer; `position` 0 is the first
// answer. Falls back on the locale's yes- or no-word; empty when neither is
// known.
std::wstring YVMGetAnswerAbbreviation(const wchar_t* answer, int32_t position);

// Rounded half up at the last kept decimal, with '.' as decimal point.
std::wstring YVMFormatNumber(float value, uint32_t decimals);
// The locale's date ("%x") of the record's day; empty when it has no time.
std::wstring YVMFormatDate(const YOS_SYSTEM_TIME& time);

// The answer-word table: built once when the module starts, freed when it
// stops; read without a lock in between.
void YVMLoadAnswerWords();
void YVMFreeAnswerWords();

// The texts of a core string out-parameter getter; empty when it fails.
template <class Object, class Getter> std::wstring YVMTextOf(Object* object, Getter getter);

// A serializer's fixed answers: type name, description, extensions (the
// extension text split at commas), object type and capabilities.
class YVMSerializerBase : public YDKCounted<YVMSerializer>
{
public:
    YVMSerializerBase(const wchar_t* type, const wchar_t* description, const wchar_t* extensions,
                      int32_t objectType, int32_t capabilities);
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL GetType(YOSString** out) override;
    YOSBOOL GetDescription(YOSString** out) override;
    YOSBOOL GetExtension(YOSList** out) override;
    int32_t GetObjectType() override { return m_objectType; }
    int32_t GetCapabilities() override { return m_capabilities; }
    // Export-only serializers do not import.
    int32_t Import(YOSInterface*, const wchar_t*, YOSInterface*, YOSEventListener*) override
    {
        return YVM_SERIALIZE_UNSUPPORTED;
    }

protected:
    ~YVMSerializerBase() override = default;

    const std::wstring m_type;
    const std::wstring m_description;
    const std::wstring m_extensions;
    const int32_t m_objectType;
    const int32_t m_capabilities;
};

#include "YDKPtr.h"
#include "YOSObject.h"

template <class Object, class Getter> std::wstring YVMTextOf(Object* object, Getter getter)
{
    YDKPtr<YOSString> text;
    if (object == nullptr || !(object->*getter)(&text) || text.IsNull() || text->GetBuffer() == nullptr)
        return std::wstring();
    return text->GetBuffer();
}
