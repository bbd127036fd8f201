/*
 * Declares the single entry point for getting XML parsers, documents and loose nodes; each Create
 * call hands its new object out through the last parameter and answers 0 if that is null.
 */
#pragma once

#include "YOSCoreGlobals.h"
#include "YOSXML.h"

// Makes XML documents, nodes and parsers; serves every thread.
class YOSXMLFactoryImpl final : public YOSXMLFactory
{
    // Threads share the factory object, so its reference count has to be atomic.
    YOS_IMPLEMENT_ATOMIC_COUNT();

public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL CreateParser(YOSXMLParser** out) override;
    YOSBOOL CreateDocument(YOSXMLDocument** out) override;
    YOSBOOL CreateElement(const wchar_t* tagName, YOSXMLElement** out) override;
    YOSBOOL CreateAttribute(const wchar_t* name, const wchar_t* value, YOSXMLAttribute** out) override;
    YOSBOOL CreateProcessingInstruction(const wchar_t* target, const wchar_t* data,
                                        YOSXMLProcessingInstruction** out) override;
    YOSBOOL CreateComment(const wchar_t* text, YOSXMLCharacterData** out) override;
    YOSBOOL CreateTextNode(const wchar_t* text, YOSXMLCharacterData** out) override;
    YOSBOOL CreateCDATASection(const wchar_t* text, YOSXMLCharacterData** out) override;
};
