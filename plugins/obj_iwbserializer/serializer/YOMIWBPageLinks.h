// Native page links ("HYPERLINK" texts with "page://") resolved against the
// pages being saved, so that the file names a page of its own: the link
// grammar of lessons ("page://" and a position, "0x" and a page id, a
// quoted page name, "first", "last", "prev" or "next").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class YOMObject;

// The position of the named page among `pages`, counted from 0; "prev" and
// "next" count from the page at `current`. -1 when no page of the list is
// named.
int32_t YOMIWBResolvePageLink(const std::wstring& text, const std::vector<YOMObject*>& pages, int32_t current);
