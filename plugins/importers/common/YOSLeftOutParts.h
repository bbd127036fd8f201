// The parts of a file that an import left out, gathered while it reads and
// handed to the document it made (YOM_METADATA_LEFT_OUT), so that the user
// is told of each once, in one message after the open.
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

class YOMObject;

class YOSLeftOutParts
{
public:
    // A part by its name in the file, with a YOM_LEFT_OUT_* reason; a name
    // given again is kept once, with its first reason.
    void Add(const wchar_t* reason, const std::wstring& name);
    bool Empty() const { return m_parts.empty(); }
    size_t Count() const { return m_parts.size(); }
    // The lines of the metadata value.
    std::wstring Text() const;
    // Sets the list on the document (model only); nothing when it is empty.
    void GiveTo(YOMObject* document) const;

private:
    std::vector<std::pair<std::wstring, std::wstring>> m_parts;
    std::set<std::wstring> m_names;
};
