// The expat-driven XML parser.
#pragma once

#include <string>

#include "YOSCoreGlobals.h"
#include "YOSXML.h"

class YOSXMLParserCoreImpl final : public YOSXMLParser
{
    YOS_IMPLEMENT_PLAIN_COUNT();

public:
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override;
    YOSBOOL Parse(YOSXMLParserCallback* callback, YOSIO* stream) override;

    // The same run over bytes in memory (the encoding found as in a stream).
    static YOSBOOL ParseBytes(YOSXMLParserCallback* callback, const void* bytes, size_t size);
};

// True when expat takes the text as an element name (XML names outside ASCII
// follow expat's own tables, which the writer must agree with).
bool YOSXMLExpatAcceptsName(const std::wstring& name);
