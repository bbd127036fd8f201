// The words and value formats of the archive's document, and small helpers
// over the core's XML nodes and collections.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "YDKInterfaces.h"
#include "YDKPtr.h"
#include "YOSObject.h"
#include "YOSSystem.h"
#include "YOSXML.h"
#include "YVMManager.h"

const wchar_t* YVMAttendanceWord(int32_t value);
const wchar_t* YVMSessionWord(int32_t type);
const wchar_t* YVMQuestionWord(int32_t type);
// The code of a word, 0 (attendance, question) or false for an unknown one.
int32_t YVMAttendanceCode(const std::wstring& word);
bool YVMSessionCode(const std::wstring& word, int32_t* type);
int32_t YVMQuestionCode(const std::wstring& word);

// floor(done * 100 / total), kept within 0 to 100 whatever the file says.
int32_t YVMArchivePercent(int64_t done, int64_t total);

// A new child element (null when it cannot be made; then the setters below
// do nothing).
YDKPtr<YOSXMLElement> YVMAppend(YOSXMLNode* parent, const wchar_t* tag);
void YVMAppendCData(YOSXMLElement* element, const wchar_t* text);
void YVMSetInt(YOSXMLElement* element, const wchar_t* name, int32_t value);
void YVMSetReal(YOSXMLElement* element, const wchar_t* name, float value);
void YVMSetDate(YOSXMLElement* element, const wchar_t* name, const YOS_SYSTEM_TIME& date);
// "hh:mm:ss" of the time of day.
void YVMSetTime(YOSXMLElement* element, const wchar_t* name, const YOS_SYSTEM_TIME& time);

// The items of a collection that answer the interface, in order.
template <class T> std::vector<YDKPtr<T>> YVMItems(YOSCollection* collection, const YOSIID& id)
{
    return YDKInterfacesOf<T>(collection, id);
}
