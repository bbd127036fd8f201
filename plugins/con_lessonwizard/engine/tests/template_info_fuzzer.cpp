// Any bytes as the "template.xml" of a package held in memory, read by the
// template reader without tables, then every object number of a small page
// matched: nothing may crash or leak, a template never holds more than its
// limits, and no object matches the index of none.
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzCore.h"
#include "YDKGlobals.h"
#include "YICTemplateInfo.h"

namespace
{
// A package of one entry, "template.xml", in memory.
class MemoryPackage final : public YOSZipFileIO
{
public:
    // The bytes are copied as they are, so zeros inside the input survive and the package does not
    // depend on the fuzzer's buffer.
    MemoryPackage(const uint8_t* data, size_t size) : m_bytes(reinterpret_cast<const char*>(data), size) {}

    // The package lives on the stack of the fuzzer function. The counts are therefore constant and
    // a release never destroys it.
    int32_t Retain() override { return 1; }
    int32_t Release() override { return 1; }
    YOSBOOL QueryInterface(const YOSIID&, void** out) override
    {
        *out = nullptr;
        return 0;
    }
    YOSBOOL GetName(YOSString** out) override
    {
        *out = nullptr;
        return 0;
    }
    uint32_t GetMode() override { return YOS_IO_READ; }
    YOSBOOL Open(const wchar_t*, uint32_t) override { return 0; }
    YOSBOOL Close() override { return 1; }
    YOSBOOL IsOpen() override { return 1; }
    YOSBOOL Lock() override { return 1; }
    YOSBOOL Unlock() override { return 1; }
    YOSBOOL Read(void* buffer, uint32_t elementSize, uint32_t count, uint32_t* countRead) override
    {
        // Widened before the multiplication, so on a 64-bit build two large 32-bit factors cannot
        // wrap to a small size.
        const size_t wanted = size_t(elementSize) * count;
        // The position never passes the end of the bytes, so the subtraction cannot wrap. A closed
        // entry gives nothing.
        const size_t given = m_bOpen ? std::min(wanted, m_bytes.size() - m_nAt) : 0;
        std::memcpy(buffer, m_bytes.data() + m_nAt, given);
        m_nAt += given;
        // Only whole elements are counted, although the position moves by every byte given: 10
        // bytes left and elements of 4 report 2 and advance by 10. An element size of zero must
        // not reach the division.
        if (countRead != nullptr)
            *countRead = elementSize == 0 ? 0 : uint32_t(given / elementSize);
        // At the end of an open entry the read still succeeds, with a count of zero.
        return m_bOpen ? 1 : 0;
    }
    YOSBOOL Write(const void*, uint32_t, uint32_t, uint32_t*) override { return 0; }
    YOSBOOL SeekForward(uint32_t, uint32_t*) override { return 0; }
    YOSBOOL SeekBackward(uint32_t, uint32_t*) override { return 0; }
    YOSBOOL GetPosition(uint32_t* position) override
    {
        *position = uint32_t(m_nAt);
        return 1;
    }
    YOSBOOL SetPosition(uint32_t) override { return 0; }
    YOSBOOL Flush() override { return 1; }
    YOSBOOL GetSize(uint32_t* size) override
    {
        *size = uint32_t(m_bytes.size());
        return 1;
    }
    uint32_t GetLastError() override { return YOS_IO_ERROR_NONE; }
    YOSBOOL GetEntryNames(YOSArray** out) override
    {
        *out = nullptr;
        return 0;
    }
    YOSBOOL OpenFirstEntry() override { return 0; }
    YOSBOOL OpenNextEntry() override { return 0; }
    YOSBOOL OpenEntry(const wchar_t* name) override
    {
        // Any other name fails and also closes the entry that was open. Opening again starts from
        // the first byte.
        m_bOpen = name != nullptr && std::wcscmp(name, L"template.xml") == 0;
        m_nAt = 0;
        return m_bOpen ? 1 : 0;
    }
    YOSBOOL CloseEntry() override
    {
        m_bOpen = false;
        return 1;
    }

private:
    std::string m_bytes;
    size_t m_nAt = 0;
    bool m_bOpen = false;
};

// Aborts in every build, where assert would vanish under NDEBUG, and the fuzzer reports the abort
// as a crash.
void Check(bool holds)
{
    if (!holds)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    yorelfuzz::FuzzCore::Get("template-info");
    // Declared before the template, so it is destroyed after it.
    MemoryPackage package(data, size);
    YDKPtr<YICTemplateInfo> info;
    info.Attach(new YICTemplateInfo());
    // The result is ignored because most inputs are no template. The limits below must hold after
    // a refused load as well.
    info->Load(&package, nullptr, nullptr);
    Check(info->GetTopicCount() <= YIC_TEMPLATE_MAX_TOPICS);
    uint32_t categories = 0;
    for (YDKObject<YIC_TOPIC_DATA>* topic : YICTopicsOf(info->topics))
        categories += uint32_t(YICCategoriesOf(topic->GetValue().categories).size());
    Check(categories <= YIC_TEMPLATE_MAX_CATEGORIES);
    // The number doubles as the position. Whether it matches depends on the input, so the result
    // is not checked.
    for (uint16_t number = 0; number < 8; ++number)
        info->SetObject(number, number, number, 10, 10, nullptr);
    Check(!info->SetObject(YIC_TEMPLATE_NO_OBJECT, 0, 0, 1, 1, nullptr));
    return 0;
}
