// Reading content.xml into the interchange model: the extension pass, then
// the SVG pass (view box, pages, shapes, texts, groups, switches, links).
// What becomes native is handed to a sink as it is finished.
#pragma once

#include "YOSIWBDocument.h"
#include "YOSIWBExtensionReader.h"

class YOSIWBElementSink
{
public:
    virtual ~YOSIWBElementSink() = default;
    virtual void PageBegun(YOSSVGPage* page) { (void)page; }
    // An element or container read into the page; `grouped` when an
    // "iwb:group" lists its id.
    virtual void ElementFinished(YOSIWBObject* element, bool grouped)
    {
        (void)element;
        (void)grouped;
    }
    virtual void PageEnded(YOSSVGPage* page) { (void)page; }
};

struct YOSIWBReadReport
{
    YOSIWBExtensionReport extensions;
    // Content below the nesting cap that was skipped.
    int tooDeep = 0;
};

// Groups, links and switches nest at most this deep.
constexpr int kYOSIWBMaxNesting = 64;

// False ("not a document") without a root in the format's namespace or
// without "svg:svg". Unknown elements and attributes are skipped.
bool YOSIWBReadContent(YOSXMLElement* root, YOSIWBDocument& document, YOSIWBElementSink* sink,
                       YOSIWBReadReport* report);
