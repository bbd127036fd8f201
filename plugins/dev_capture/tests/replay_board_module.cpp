// Replayed boards in a program that hosts the bus, for the tests that run
// the staged programs: the module makes capture devices from the
// installation's device packages and plays strokes on them as a device
// source's protocol thread would, on commands a test appends to the file
// "commands" of the folder $REPLAY_BOARD_DIR (one a line). Each command is
// answered by one line appended to "answers" there:
//   board P D N           CreateDevice, connect, every pen writes -> board D
//   play D STROKES        the records of ReplayStrokes.h, ';' apart  -> played D
//   used D                whether a notebook uses board D         -> used D 0|1
// A board that cannot be made or found answers "failed D". Only the bus
// host's module acts; the n-th command runs when n answers are there, under
// a lock of the folder, so a module started again (or twice) never runs a
// command a second time.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AppendLine.h"
#include "ReplayPen.h"
#include "ReplayPlay.h"
#include "YDKModule.h"
#include "YOMObjectView.h"
#include "ycs/YCSDevices.h"

namespace
{
std::string Folder()
{
    const char* dir = std::getenv("REPLAY_BOARD_DIR");
    return dir != nullptr ? dir : std::string();
}

void Answer(const std::string& line)
{
    yoreltest::AppendLine(Folder() + "/answers", line);
}

std::vector<std::string> Lines(const std::string& path)
{
    std::vector<std::string> lines;
    std::string text;
    if (FILE* file = std::fopen(path.c_str(), "r"))
    {
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
            text.append(buffer, n);
        std::fclose(file);
    }
    for (size_t at = 0, end = 0; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    return lines;
}

// The boards outlive a module object: a module started again finds them.
std::mutex g_boardsLock;
std::map<uint32_t, YDKPtr<YCSDevice>> g_boards;
int g_nRunning = 0;

class ReplayBoardModule final : public YOSModuleImpl
{
public:
    explicit ReplayBoardModule(YOSRoot* root)
        : YOSModuleImpl(root, {L"Replay Boards", L"Plays scripted strokes on capture devices.", nullptr,
                               YDK_MODULE_FLAG_SETUP, YDK_FACILITY_DEVICE_SYSTEM,
                               {IID_YCSDeviceFactory, IID_YCSDeviceManager}, {IID_YOMDeviceManager}, {}})
    {
    }

    YOSBOOL OnServiceStart() override
    {
        if (Folder().empty() || g_oEventFactory.IsNull() || g_oRoot.IsNull() || (g_oRoot->GetFlags() & 1) == 0)
            return 0;
        if (m_reader.joinable())
            return 1;
        m_nType = g_oEventFactory->RegisterEventType(&YCS_EVENT_TYPE_DEVICE);
        g_oRoot->GetInterface(IID_YCSDeviceFactory, m_factory.Receive());
        g_oEventFactory->CreateEventQueue(&m_connection);
        {
            std::lock_guard<std::mutex> lock(g_boardsLock);
            ++g_nRunning;
        }
        m_bStop = false;
        m_reader = std::thread([this] { Read(); });
        return 1;
    }
    YOSBOOL OnServiceStop() override
    {
        m_bStop = true;
        if (m_reader.joinable())
            m_reader.join();
        // The boards are unplugged before they go: a connected device keeps
        // its source and the events on the way, which then outlive the core.
        std::map<uint32_t, YDKPtr<YCSDevice>> boards;
        {
            std::lock_guard<std::mutex> lock(g_boardsLock);
            if (--g_nRunning == 0)
                boards.swap(g_boards);
        }
        for (auto& board : boards)
            board.second->Disconnect();
        boards.clear();
        m_connection.Release();
        m_factory.Release();
        return 1;
    }

private:
    // Runs the first command not answered yet, holding the folder's lock.
    void Read()
    {
        const std::string folder = Folder();
        const int lock = ::open((folder + "/lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        while (!m_bStop && lock >= 0)
        {
            bool ran = false;
            if (::flock(lock, LOCK_EX) == 0)
            {
                const std::vector<std::string> commands = Lines(folder + "/commands");
                const size_t answered = Lines(folder + "/answers").size();
                if (commands.size() > answered)
                {
                    Run(commands[answered]);
                    ran = true;
                }
                ::flock(lock, LOCK_UN);
            }
            if (!ran)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (lock >= 0)
            ::close(lock);
    }

    void Run(const std::string& line)
    {
        std::istringstream words(line);
        std::string command;
        uint32_t id = 0;
        words >> command;
        if (command == "board")
        {
            uint32_t product = 0;
            uint32_t net = 0;
            words >> product >> id >> net;
            YDKPtr<YCSDevice> board;
            if (m_factory.IsNull() || !m_factory->CreateDevice(product, id, net, &board) || board.IsNull())
            {
                Answer("failed " + std::to_string(id));
                return;
            }
            board->Connect(m_connection.Get());
            // Pens that write: a pen-down of one counts as writing.
            for (uint32_t i = 0; !capturetest::ClassPenOf(board, i).IsNull(); ++i)
                capturetest::ClassPenOf(board, i)->ModifyFlags(0, 0x2);
            std::lock_guard<std::mutex> lock(g_boardsLock);
            g_boards[id] = board;
            Answer("board " + std::to_string(id));
            return;
        }
        words >> id;
        YDKPtr<YCSDevice> board;
        {
            std::lock_guard<std::mutex> lock(g_boardsLock);
            auto found = g_boards.find(id);
            if (found != g_boards.end())
                board = found->second;
        }
        if (board.IsNull())
        {
            Answer("failed " + std::to_string(id));
            return;
        }
        if (command == "play")
        {
            std::string strokes;
            std::getline(words, strokes);
            capturetest::PlayStrokes(g_oEventFactory, m_nType, board, strokes, ';');
            Answer("played " + std::to_string(id));
        }
        else if (command == "used")
        {
            YDKPtr<YOMDeviceManager> devices;
            g_oRoot->GetInterface(IID_YOMDeviceManager, devices.Receive());
            const bool used = !devices.IsNull() && devices->GetDeviceInfo(board) != 0;
            Answer("used " + std::to_string(id) + (used ? " 1" : " 0"));
        }
        else
        {
            Answer("failed " + std::to_string(id));
        }
    }

    uint32_t m_nType = 0;
    YDKPtr<YCSDeviceFactory> m_factory;
    YDKPtr<YOSEventQueue> m_connection;
    std::atomic<bool> m_bStop{false};
    std::thread m_reader;
};
} // namespace

YDK_IMPLEMENT_MODULE(ReplayBoardModule)
