// The expat-driven XML parser.
#pragma once

#include <functional>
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

// Expat's parser, as it declares it.
typedef struct XML_ParserStruct* XML_Parser;

// A new expat parser set up as the core reads XML (parameter entities
// parsed; external entities never fetched, as no handler fetches them);
// null when there is no memory for one.
XML_Parser YOSXMLCreateExpat();
// Hands the stream's bytes from its position on to the parser in pieces;
// after each piece `canContinue` may end the run. 1 when the stream was
// read to its end and every piece was accepted, or when the run was ended.
YOSBOOL YOSXMLFeedStream(XML_Parser parser, YOSIO* stream, const std::function<bool()>& canContinue);
// The same over bytes in memory, in one piece.
YOSBOOL YOSXMLFeedBytes(XML_Parser parser, const void* bytes, size_t size, const std::function<bool()>& canContinue);

// True when expat takes the text as an element name (XML names outside ASCII
// follow expat's own tables, which the writer must agree with).
bool YOSXMLExpatAcceptsName(const std::wstring& name);
