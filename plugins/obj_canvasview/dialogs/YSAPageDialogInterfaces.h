// The page-selection and password questions of the export and loading
// roads, as plain interfaces: the document manager asks through them, so
// tests can answer in place of the dialogs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "YDKPtr.h"

class YOMDocument;
class YOSList;
class YWSWindow;

class YSAPageSelectionQuestion
{
public:
    virtual ~YSAPageSelectionQuestion() = default;
    // 1 OK, 2 cancelled.
    virtual uint32_t DoModal(YWSWindow* parent) = 0;
    // After OK: the document itself (all pages) or its pages, in ascending
    // page order; a new reference.
    virtual YDKPtr<YOSList> GetResult() = 0;
    // After OK, when the size was offered: 0 x 0 keeps the pictures' own.
    virtual void GetPictureSize(int32_t* width, int32_t* height) = 0;
};

class YSAPasswordQuestion
{
public:
    virtual ~YSAPasswordQuestion() = default;
    virtual uint32_t DoModal(YWSWindow* parent) = 0;
    // The entered text (empty until OK).
    virtual std::wstring GetPassword() = 0;
};

// The real dialogs behind the interfaces.
std::unique_ptr<YSAPageSelectionQuestion> YSACreatePageSelectionQuestion(YOMDocument* document, bool offerPages,
                                                                         bool offerPictureSize);
std::unique_ptr<YSAPasswordQuestion> YSACreatePasswordQuestion();
