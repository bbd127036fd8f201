// Classes, classes with their sessions, and single sessions as tables of
// text: one line per student, in the CSV form (comma, UTF-8) or the text
// form (TAB, UTF-16LE with its mark). Export only.
#pragma once

#include "YVMExportSupport.h"

class YVMTextSerializerImpl final : public YVMSerializerBase
{
public:
    YVMTextSerializerImpl(const wchar_t* type, const wchar_t* description, const wchar_t* extensions,
                          int32_t objectType, wchar_t separator);
    // 0 written; 1 nothing to write or a block cannot be made (no file);
    // 3 the file cannot be written.
    int32_t Export(YOSCollection* objects, const wchar_t* path, YOSInterface* extra,
                   YOSEventListener* progress) override;

    // The whole text Export writes; false when there is nothing to write or
    // a block cannot be made.
    bool BuildText(YOSCollection* objects, std::wstring* text);

private:
    ~YVMTextSerializerImpl() override = default;

    const wchar_t m_separator;
};

// A module string with "%d" and "%ls" filled in order ("%%" is one '%');
// other characters stay as they are, so no table text can misread memory.
std::wstring YVMFormatModuleString(const wchar_t* key, const std::wstring& first, const std::wstring& second = L"");
