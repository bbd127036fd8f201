// One print of a self-paced test: the host's questions through the template
// "self_paced_test.html" of the system folder's "crs_pollview" into a page
// of the process's unique temporary folder, with the page pictures beside
// it in image mode, opened with the desktop's handler.
#pragma once

#include <cstdint>
#include <string>

#include "YOSInterface.h"
#include "YVMSelfPacedTemplate.h"

class YOSXMLElement;
class YVMVoteViewManagerUICallback;

class YVMVoteViewSelfPacedPrint : public YOSInterface
{
public:
    // The host is not retained and must outlive the object.
    explicit YVMVoteViewSelfPacedPrint(YVMVoteViewManagerUICallback* host);

    int32_t Retain() override;
    int32_t Release() override;
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;

    // Builds, writes and opens the page. Nothing is written without a
    // template or a test, and nothing is opened unless the page was
    // written; every such failure logs one line. True when the page was
    // handed to the desktop.
    bool Print(const wchar_t* className);
    // The page the last Print wrote (empty when none).
    const std::wstring& GetPagePath() const { return m_pagePath; }

protected:
    ~YVMVoteViewSelfPacedPrint() override {}

private:
    bool _ReadTemplate(std::wstring* text);
    bool _ChoosePagePath();
    YVM_PRINT_IMAGE _SaveImage(uint32_t number);

    int32_t m_nRef = 1;
    YVMVoteViewManagerUICallback* m_pHost = nullptr;
    std::wstring m_pagePath;
    // The page's number; pictures are numbered on from it.
    uint32_t m_nPageNumber = 0;
    uint32_t m_nNextImage = 0;
};

// A question element as the template sees it: TYPE, WEIGHT, DATA_TYPE, the
// TEXT and each ANSWER resolved through the element's own string table.
YVM_PRINT_QUESTION YVMReadPrintQuestion(YOSXMLElement* element);

// The template file's whole text (UTF-16 with its mark, else UTF-8); empty
// on success, else what is wrong: missing, larger than 1 MiB, unreadable or
// empty.
std::wstring YVMReadPrintTemplate(const std::wstring& path, std::wstring* text);
