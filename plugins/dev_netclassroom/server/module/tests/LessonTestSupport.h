// A lesson for the host's network tablets to send in collaborate mode: its
// bytes, the file it is read from, and the lesson window's stand-in that
// names that file to the tablet device (handed over by SetDocumentSync).
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>

#include "YMPTabletMessages.h"
#include "YTDTablet.h"

namespace lessontest
{
// `size` bytes that differ from chunk to chunk, the same for every seed run.
inline std::string LessonBytes(size_t size, uint32_t seed = 0x2545F491u)
{
    std::string bytes(size, '\0');
    uint32_t state = seed;
    for (char& byte : bytes)
    {
        state = state * 1664525u + 1013904223u;
        byte = char(state >> 24);
    }
    return bytes;
}

inline bool WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

inline std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Stands in for the lesson window of the teacher's program: what the
// tablet device asks for the lesson it sends in collaborate mode.
class LessonView final : public YTDDevicePropertyCallback
{
public:
    explicit LessonView(std::wstring path) : m_path(std::move(path)) {}
    bool GetDocumentPath(std::wstring& path) override
    {
        path = m_path;
        return true;
    }

private:
    std::wstring m_path;
};

// A device's side of a lesson: its chunks checked against the bytes
// expected as they come, without keeping them (a class of thirty would hold
// thirty lessons otherwise).
class LessonCheck
{
public:
    explicit LessonCheck(const std::string& expected) : m_expected(expected) {}
    void OnChunk(const YMPFileTransferMsg& chunk)
    {
        int32_t length = 0;
        const uint8_t* data = chunk.GetData(length);
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_chunks;
        if (data == nullptr || length <= 0 || chunk.GetOffset() != m_received ||
            chunk.GetFileSize() != m_expected.size() || m_received + size_t(length) > m_expected.size() ||
            std::memcmp(m_expected.data() + m_received, data, size_t(length)) != 0)
            m_bSame = false;
        m_received += size_t(length > 0 ? length : 0);
        m_bLast = chunk.IsLastChunk();
    }
    // Every byte in order and the last chunk said so.
    bool Whole()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_bSame && m_bLast && m_received == m_expected.size();
    }
    size_t Received()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_received;
    }
    std::string Describe()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return std::to_string(m_received) + " of " + std::to_string(m_expected.size()) + " bytes in " +
               std::to_string(m_chunks) + " chunks" + (m_bSame ? "" : ", differing") + (m_bLast ? ", last seen" : "");
    }

private:
    const std::string& m_expected;
    std::mutex m_lock;
    size_t m_received = 0;
    size_t m_chunks = 0;
    bool m_bSame = true;
    bool m_bLast = false;
};
} // namespace lessontest
