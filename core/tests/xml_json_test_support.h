// What the XML and JSON tests share: the services the document code reaches
// (object and stream factories, system service, a logger that keeps what it
// is told), a stream whose writes can be made to fail, and stream helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cwchar>
#include <functional>
#include <string>
#include <vector>

#include "YDKPtr.h"
#include "YOSCoreGlobals.h"
#include "YOSIOFactoryImpl.h"
#include "YOSJSONFactoryImpl.h"
#include "YOSSystemImpl.h"
#include "YOSValueObjects.h"
#include "YOSXMLFactoryImpl.h"
#include "YorelTestSupport.h"

namespace yoreltest
{
// Keeps every record as "function: text" with its level.
class RecordingLogger final : public YOSDebug
{
public:
    struct Record
    {
        int32_t level;
        std::string function;
        std::wstring text;
    };

    int32_t Retain() override { return 1; }
    int32_t Release() override { return 1; }
    YOSBOOL QueryInterface(const YOSIID& id, void** out) override
    {
        return YOSQueryInterfaceAs<YOSDebug>(this, id, out);
    }
    YOSBOOL LogFormat(const char*, int32_t, const char* function, int32_t level, uint32_t, uint32_t, const void*,
                      const wchar_t* format, ...) override
    {
        wchar_t text[1025];
        va_list arguments;
        va_start(arguments, format);
        std::vswprintf(text, 1025, format, arguments);
        va_end(arguments);
        records.push_back({level, function != nullptr ? function : "", text});
        return 1;
    }
    YOSBOOL Log(const char*, int32_t, const char* function, int32_t level, uint32_t, uint32_t, const void*,
                const char* text) override
    {
        std::wstring wide;
        for (const char* p = text; p != nullptr && *p != 0; ++p)
            wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*p)));
        records.push_back({level, function != nullptr ? function : "", wide});
        return 1;
    }

    // True when a record at `level` holds `part`.
    bool Holds(int32_t level, const std::wstring& part) const
    {
        for (const Record& record : records)
            if (record.level == level && record.text.find(part) != std::wstring::npos)
                return true;
        return false;
    }

    std::vector<Record> records;
};

// The process-wide services, set for one test and cleared after it.
class DocumentServices
{
public:
    DocumentServices()
    {
        g_pYOSDebug.Set(&logger);
        g_pYOSSystem.Set(new YOSSystemImpl());
        g_pYOSObjectFactory.Set(new YOSObjectFactoryImpl());
        g_pYOSIOFactory.Set(new YOSIOFactoryImpl());
        xml.Attach(new YOSXMLFactoryImpl());
        json.Attach(new YOSJSONFactoryImpl());
        g_pYOSXMLFactory.Set(xml);
        xml->Retain();
        g_pYOSJSONFactory.Set(json);
        json->Retain();
    }
    ~DocumentServices()
    {
        g_pYOSJSONFactory.Clear();
        g_pYOSXMLFactory.Clear();
        json = nullptr;
        xml = nullptr;
        g_pYOSIOFactory.Clear();
        g_pYOSObjectFactory.Clear();
        g_pYOSSystem.Clear();
        g_pYOSDebug.Clear();
    }
    DocumentServices(const DocumentServices&) = delete;
    DocumentServices& operator=(const DocumentServices&) = delete;

    RecordingLogger logger;
    YDKPtr<YOSXMLFactory> xml;
    YDKPtr<YOSJSONFactory> json;
};

// A memory stream opened for reading and writing, holding `bytes`, at 0.
inline YDKPtr<YOSIO> MemoryStream(const std::string& bytes = std::string())
{
    YDKPtr<YOSIO> stream;
    EXPECT_TRUE(g_pYOSIOFactory->CreateMemoryIO(&stream));
    EXPECT_TRUE(stream->Open(nullptr, YOS_IO_READ | YOS_IO_WRITE | YOS_IO_CREATE));
    uint32_t written = 0;
    if (!bytes.empty())
    {
        EXPECT_TRUE(stream->Write(bytes.data(), 1, static_cast<uint32_t>(bytes.size()), &written));
    }
    EXPECT_TRUE(stream->SetPosition(0));
    return stream;
}

// Everything the stream holds, from its start; the position is kept.
inline std::string StreamBytes(YOSIO* stream)
{
    uint32_t position = 0;
    uint32_t size = 0;
    EXPECT_TRUE(stream->GetPosition(&position));
    EXPECT_TRUE(stream->GetSize(&size));
    std::string bytes(size, '\0');
    uint32_t read = 0;
    EXPECT_TRUE(stream->SetPosition(0));
    if (size != 0)
    {
        EXPECT_TRUE(stream->Read(&bytes[0], 1, size, &read));
    }
    EXPECT_TRUE(stream->SetPosition(position));
    return bytes;
}

// A stream over a byte vector whose writes misbehave as asked: at most
// `perWrite` elements each, refused after `acceptBytes` bytes, or answering
// success with nothing written. Size and position may be made unknown.
class FaultyStream final : public YOSIO
{
    YOS_IMPLEMENT_PLAIN_COUNT();

public:
    explicit FaultyStream(const std::string& contents = std::string()) : bytes(contents) {}

    YOSBOOL QueryInterface(const YOSIID& id, void** out) override { return YOSQueryInterfaceAs<YOSIO>(this, id, out); }
    YOSBOOL GetName(YOSString** out) override
    {
        *out = nullptr;
        return 0;
    }
    uint32_t GetMode() override { return YOS_IO_READ | YOS_IO_WRITE; }
    YOSBOOL Open(const wchar_t*, uint32_t) override { return 1; }
    YOSBOOL Close() override { return 1; }
    YOSBOOL IsOpen() override { return 1; }
    YOSBOOL Lock() override { return 1; }
    YOSBOOL Unlock() override { return 1; }
    YOSBOOL Read(void* buffer, uint32_t elementSize, uint32_t count, uint32_t* countRead) override
    {
        *countRead = 0;
        ++reads;
        if (position >= bytes.size())
        {
            lastError = YOS_IO_ERROR_END;
            return 0;
        }
        size_t n = (bytes.size() - position) / elementSize;
        if (n > count)
            n = count;
        std::memcpy(buffer, bytes.data() + position, n * elementSize);
        position += n * elementSize;
        *countRead = static_cast<uint32_t>(n);
        return 1;
    }
    YOSBOOL Write(const void* data, uint32_t elementSize, uint32_t count, uint32_t* countWritten) override
    {
        *countWritten = 0;
        ++writes;
        if (zeroWrites)
            return 1;
        uint32_t n = count < perWrite ? count : perWrite;
        if (bytes.size() + static_cast<size_t>(n) * elementSize > acceptBytes)
        {
            lastError = YOS_IO_ERROR_FAILED;
            return 0;
        }
        bytes.replace(position, static_cast<size_t>(n) * elementSize, static_cast<const char*>(data),
                      static_cast<size_t>(n) * elementSize);
        position += static_cast<size_t>(n) * elementSize;
        *countWritten = n;
        return 1;
    }
    YOSBOOL SeekForward(uint32_t, uint32_t*) override { return 0; }
    YOSBOOL SeekBackward(uint32_t, uint32_t*) override { return 0; }
    YOSBOOL GetPosition(uint32_t* out) override
    {
        *out = static_cast<uint32_t>(position);
        return positionKnown ? 1 : 0;
    }
    YOSBOOL SetPosition(uint32_t to) override
    {
        if (!positionKnown || to > bytes.size())
            return 0;
        position = to;
        return 1;
    }
    YOSBOOL Flush() override { return 1; }
    YOSBOOL GetSize(uint32_t* out) override
    {
        *out = static_cast<uint32_t>(bytes.size());
        return sizeKnown ? 1 : 0;
    }
    uint32_t GetLastError() override { return lastError; }

    std::string bytes;
    size_t position = 0;
    uint32_t perWrite = 0xFFFFFFFFu;
    size_t acceptBytes = static_cast<size_t>(-1);
    bool zeroWrites = false;
    bool sizeKnown = true;
    bool positionKnown = true;
    uint32_t lastError = YOS_IO_ERROR_NONE;
    int reads = 0;
    int writes = 0;
};

// Saves through streams whose writes fail in each way: every save must
// report the failure. Then through one that takes a few elements per write:
// that save succeeds and writes all of `whole`.
inline void ExpectSavesReportFailedWrites(const std::function<YOSBOOL(YOSIO*)>& save, const std::string& whole)
{
    const struct
    {
        const char* what;
        size_t acceptBytes;
        uint32_t perWrite;
        bool zeroWrites;
        bool ok;
    } cases[] = {
        {"refuses the first write", 0, 0xFFFFFFFFu, false, false},
        {"refuses after 10 bytes", 10, 0xFFFFFFFFu, false, false},
        {"fills up near the end", whole.size() - 2, 0xFFFFFFFFu, false, false},
        {"writes nothing and says yes", static_cast<size_t>(-1), 0xFFFFFFFFu, true, false},
        {"takes 7 elements at a time", static_cast<size_t>(-1), 7, false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        YDKPtr<FaultyStream> stream;
        stream.Attach(new FaultyStream());
        stream->acceptBytes = c.acceptBytes;
        stream->perWrite = c.perWrite;
        stream->zeroWrites = c.zeroWrites;
        EXPECT_EQ(save(stream) != 0, c.ok);
        if (c.ok)
        {
            EXPECT_EQ(stream->bytes, whole);
        }
    }
}
} // namespace yoreltest
