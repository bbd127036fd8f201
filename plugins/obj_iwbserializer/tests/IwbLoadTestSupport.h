// What the tests of the interchange serializer's load road share: loads
// through the serializer of the case's module, packages written as other
// programs lay them out (Python's zipfile, make_package.py), a structural
// text of a document that leaves out what no file carries, and the folders
// a load may write into.
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "IwbFolderTree.h"
#include "IwbSaveTestSupport.h"
#include "LogRingReader.h"
#include "YOMStructuralDump.h"
#include "YOSRTFParser.h"
#include "YorelCounted.h"
#include "YorelRecordingProgress.h"

namespace iwbtest
{
struct Opened
{
    uint32_t code = 99;
    // What the list holds after the load (it starts empty).
    uint32_t listed = 0;
    YDKPtr<YOMDocument> document;
};

inline Opened OpenWith(YOMSerializer* serializer, const std::string& path, YOMProgressReceiver* progress = nullptr)
{
    Opened opened;
    YDKPtr<YOSList> list;
    g_oObjectFactory->CreateList(&list);
    opened.code = serializer->Load(list, YDKFromUTF8(path.c_str()).c_str(), nullptr, progress, 1);
    opened.listed = list->GetCount();
    YOSInterface* head = nullptr;
    if (list->GetHead(&head) && head != nullptr)
        head->QueryInterface(IID_YOMDocument, opened.document.Receive());
    return opened;
}

// The archive make_package.py writes from NAME=SOURCE specifications.
inline void Pack(const std::string& out, const std::vector<std::string>& specs)
{
    std::vector<std::string> arguments{"python3", std::string(IWB_TEST_DATA) + "/make_package.py", out};
    arguments.insert(arguments.end(), specs.begin(), specs.end());
    const Outcome made = RunTool(arguments);
    ASSERT_EQ(0, made.status) << made.output;
}

inline std::string ModelData(const std::string& name)
{
    return std::string(IWB_MODEL_TEST_DATA) + "/iwb/" + name;
}

// The other writer's fixture with a picture for each of its twelve pages.
inline std::vector<std::string> OtherWriterSpecs(const std::string& content)
{
    std::vector<std::string> specs{"content.xml=" + content};
    for (int i = 0; i < 12; ++i)
        specs.push_back("images/img" + std::to_string(i) + ".png=png:200:100:3366" + (i < 10 ? "0" : "") +
                        std::to_string(i));
    return specs;
}

// content.xml of a document of that view box: the body below "svg:svg",
// the records after it.
inline std::string Content(const std::string& body, const std::string& records = "",
                           const std::string& viewbox = "0 0 1024 768")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<iwb xmlns=\"http://www.imsglobal.org/xsd/iwb_v1p0\" xmlns:svg=\"http://www.w3.org/2000/svg\" "
           "xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.0\"><svg:svg viewbox=\"" +
           viewbox + "\">" + body + "</svg:svg>" + records + "</iwb>";
}

// The runs of a rich text as text and style, one run a line.
inline std::string Runs(const std::wstring& rtf)
{
    std::vector<YOS_RTF_RUN> runs;
    YOSReadRTFRuns(YDKString(rtf.c_str()), &runs);
    std::string out;
    for (const YOS_RTF_RUN& run : runs)
    {
        char style[160];
        std::snprintf(style, sizeof(style), "[b%d i%d u%d list%d align%d %d,%d,%d,%d size%.1f %s%s]", run.bold,
                      run.italic, run.underline, run.listItem, run.alignment, run.red, run.green, run.blue, run.alpha,
                      run.fontSize, YDKToUTF8(run.fontFamily.GetBuffer() != nullptr ? run.fontFamily.GetBuffer() : L"")
                                        .c_str(),
                      run.paragraphEnd ? " par" : "");
        out += style;
        out += YDKToUTF8(run.text.GetBuffer() != nullptr ? run.text.GetBuffer() : L"") + "\n";
    }
    return out;
}

inline std::string Wide8(const YDKString& text)
{
    return YDKToUTF8(text.GetBuffer() != nullptr ? text.GetBuffer() : L"");
}

// The structural dump, less what belongs to the process and not to the
// file: the unpack folder's keeper, metadata flags, rich text as RTF (its
// runs instead), and numbers beyond three places.
inline std::string Structure(YOMObject* object)
{
    const std::string dump = YOMStructuralDump(object);
    std::string out;
    static const std::regex flags(" flags [0-9]+ = ");
    static const std::regex number("-?[0-9]+\\.[0-9]+(e[-+][0-9]+)?");
    size_t at = 0;
    while (at < dump.size())
    {
        const size_t start = at;
        size_t end = dump.find('\n', at);
        if (end == std::string::npos)
            end = dump.size();
        std::string line = dump.substr(at, end - at);
        at = end + 1;
        if (line.find("meta UNPACKFOLDER") != std::string::npos)
            continue;
        const size_t text = line.find("text \"");
        if (text != std::string::npos && line.find_first_not_of(' ') == text)
        {
            // The RTF runs to the quote that ends a dump line: the next line
            // begins with a word of the dump (RTF may hold line breaks).
            const size_t from = start + text + 6;
            size_t close = dump.find("\"\n", from);
            while (close != std::string::npos)
            {
                const size_t next = dump.find_first_not_of(' ', close + 2);
                if (next == std::string::npos || std::islower(static_cast<unsigned char>(dump[next])))
                    break;
                close = dump.find("\"\n", close + 1);
            }
            if (close == std::string::npos)
                close = dump.size();
            out += line.substr(0, text) + "text\n" + Runs(YDKFromUTF8(dump.substr(from, close - from).c_str()));
            at = close + 2;
            continue;
        }
        line = std::regex_replace(line, flags, " = ");
        std::string rounded;
        std::sregex_iterator found(line.begin(), line.end(), number), last;
        size_t from = 0;
        for (; found != last; ++found)
        {
            char value[32];
            const double parsed = std::stod(found->str());
            std::snprintf(value, sizeof(value), "%.3f", std::fabs(parsed) < 0.0005 ? 0.0 : parsed);
            rounded += line.substr(from, size_t(found->position()) - from) + value;
            from = size_t(found->position() + found->length());
        }
        out += rounded + line.substr(from) + "\n";
    }
    return out;
}

inline std::vector<std::string> Tree(const std::string& folder)
{
    std::vector<std::string> names;
    ListTree(folder, "", &names);
    std::sort(names.begin(), names.end());
    return names;
}

// The unpack folders of this process below the runtime folder.
inline std::vector<std::string> UnpackFolders(const std::string& runtime)
{
    std::vector<std::string> folders;
    const std::string root = runtime + "/yorel-attachments";
    for (const std::string& name : Tree(root))
        if (name.find('/') == std::string::npos)
            folders.push_back(root + "/" + name);
    return folders;
}

// The level-2 lines of the process's log ring that hold both texts.
inline std::vector<std::string> ErrorsNaming(const std::string& text, const std::string& also)
{
    std::vector<std::string> found;
    for (const std::string& line : yoreltest::ErrorsHolding(text))
        if (line.find(also) != std::string::npos)
            found.push_back(line);
    return found;
}

// Depth-first: every object below (not the object itself), pages' layers
// included.
inline void Walk(YOMObject* object, const std::function<void(YOMObject*)>& visit)
{
    for (uint32_t i = 0; i < object->GetChildCount(); ++i)
    {
        YDKPtr<YOMObject> child;
        if (object->GetChild(i, &child) && !child.IsNull())
        {
            visit(child);
            Walk(child, visit);
        }
    }
}

inline std::vector<YDKPtr<YOMObject>> ObjectsOf(YOMObject* container, uint32_t type)
{
    std::vector<YDKPtr<YOMObject>> found;
    Walk(container, [&](YOMObject* object) {
        if (object->GetType() == type)
            found.emplace_back(object);
    });
    return found;
}

inline std::string MetaText(YOMObject* object, const wchar_t* key)
{
    YDKPtr<YOSObject> value;
    YDKPtr<YOSString> text;
    if (!object->GetMetadata(key, &value) || value.IsNull() ||
        !value->QueryInterface(IID_YOSString, text.Receive()) || text.IsNull())
        return "<none>";
    return YDKToUTF8(text->GetBuffer());
}

inline bool HasMeta(YOMObject* object, const wchar_t* key)
{
    YDKPtr<YOSObject> value;
    return object->GetMetadata(key, &value) != 0;
}

inline YDKPtr<YOMObject> PageOf(YOMDocument* document, uint32_t index)
{
    YDKPtr<YOMObject> page;
    document->GetChild(index, &page);
    return page;
}

// The first layer's children of a page.
inline std::vector<YDKPtr<YOMObject>> PageObjects(YOMDocument* document, uint32_t index)
{
    std::vector<YDKPtr<YOMObject>> objects;
    YDKPtr<YOMObject> page = PageOf(document, index), layer;
    if (page.IsNull() || !page->GetChild(0, &layer) || layer.IsNull())
        return objects;
    for (uint32_t i = 0; i < layer->GetChildCount(); ++i)
    {
        YDKPtr<YOMObject> child;
        layer->GetChild(i, &child);
        objects.push_back(child);
    }
    return objects;
}

// Each case also gets a runtime folder of its own, where unpack folders go.
class LoadTest : public SaveTest
{
protected:
    void SetUp() override
    {
        SaveTest::SetUp();
        m_runtime = m_home + "/run";
        ::mkdir(m_runtime.c_str(), 0700);
        m_oldRuntime = std::getenv("XDG_RUNTIME_DIR") != nullptr ? std::getenv("XDG_RUNTIME_DIR") : "";
        ::setenv("XDG_RUNTIME_DIR", m_runtime.c_str(), 1);
    }
    void TearDown() override
    {
        if (m_oldRuntime.empty())
            ::unsetenv("XDG_RUNTIME_DIR");
        else
            ::setenv("XDG_RUNTIME_DIR", m_oldRuntime.c_str(), 1);
        SaveTest::TearDown();
    }

    Opened Open(const std::string& path, YOMProgressReceiver* progress = nullptr)
    {
        return OpenWith(Serializer(), path, progress);
    }
    // content.xml written as a bare file and opened.
    Opened OpenContent(const std::string& content, const std::string& name = "bare.xml")
    {
        const std::string path = m_home + "/" + name;
        yoreltest::WriteFile(path, content);
        return Open(path);
    }

    std::string m_runtime;
    std::string m_oldRuntime;
};
} // namespace iwbtest
