// The extension pass over a content.xml root: "iwb:element", "iwb:group",
// "iwb:link" and "iwb:tspan" records into the interchange document.
#pragma once

#include "YOSIWBDocument.h"

struct YOSIWBExtensionReport
{
    // Element records merged into an earlier one for the same id.
    int merged = 0;
    // Records refused (a span record for an id that has one, a group member
    // without "ref").
    int refused = 0;
};

// Reads the root's records into the document. Names are resolved through
// the namespaces in scope. A second record for an id is merged and the
// pass goes on; the result is false only for a missing root.
bool YOSIWBReadExtensions(YOSXMLElement* root, YOSIWBDocument& document, YOSIWBExtensionReport* report);
