// Reading content.xml into the interchange model: the extension pass, then
// the SVG pass (view box, pages, shapes, media, texts, groups, switches,
// links). What becomes native is handed to a sink as it is finished; page
// links are resolved once all pages are read.
#pragma once

#include <string>

#include "YOSIWBDocument.h"
#include "YOSIWBExtensionReader.h"

// How the reader wants a finished element handled.
enum class YOSIWBFinish
{
    // Made into a native object of the current page.
    Convert,
    // An "iwb:group" lists it: the group steps make it with its members.
    Grouped,
    // A revealer or background (the page takes its background from it), or
    // a child of a switch after its choice: it stays in the model only.
    Kept,
};

// What a link sets on a native object.
enum class YOSIWBLinkAction
{
    // The archive entry named by the target plays on a click.
    Sound,
    // The target ("page://n", a web address, "file://...") opens on a click.
    Hyperlink,
    // The archive entry named by the target is copied out beside the
    // program and opened on a click.
    InternalFile,
};

class YOSIWBElementSink
{
public:
    virtual ~YOSIWBElementSink() = default;
    // Before each page: its place, counted from 1, and the number of pages.
    // False stops the read before that page (YOSIWBReadReport::stopped).
    virtual bool Progress(int32_t current, int32_t total)
    {
        (void)current;
        (void)total;
        return true;
    }
    virtual void PageBegun(YOSSVGPage* page) { (void)page; }
    // A drawing element read into the model: the number of the native
    // object made for it, 0 when none was. For Convert it is appended to
    // the page; for Grouped the sink keeps it for its group. Links and
    // page links act on every number handed back.
    virtual int32_t ElementFinished(YOSIWBObject* element, YOSIWBFinish how)
    {
        (void)element;
        (void)how;
        return 0;
    }
    // After each child of a page (`allMembers`: a group is made only when
    // all its members are read), and once more after the last one (groups
    // with at least one member read).
    virtual void GroupStep(YOSSVGPage* page, bool allMembers)
    {
        (void)page;
        (void)allMembers;
    }
    virtual void LinkAction(int32_t native, YOSIWBLinkAction action, const std::wstring& target)
    {
        (void)native;
        (void)action;
        (void)target;
    }
    // The page's background is known now.
    virtual void PageEnded(YOSSVGPage* page) { (void)page; }
};

struct YOSIWBReadReport
{
    YOSIWBExtensionReport extensions;
    // Content below the nesting cap that was skipped.
    int tooDeep = 0;
    // Page links that no page answered.
    int unresolvedLinks = 0;
    // Elements of names the reader does not know, skipped.
    int unknownElements = 0;
    // The sink stopped the read at a page.
    bool stopped = false;
};

// Groups, links and switches nest at most this deep.
constexpr int kYOSIWBMaxNesting = 64;

// False ("not a document") without a root in the format's namespace or
// without "svg:svg". Unknown elements and attributes are skipped. All the
// state of one load is its own: loads on two threads do not meet. Without
// a report the merges, skipped nesting and unresolved links make one
// level-2 line.
bool YOSIWBReadContent(YOSXMLElement* root, YOSIWBDocument& document, YOSIWBElementSink* sink,
                       YOSIWBReadReport* report);
