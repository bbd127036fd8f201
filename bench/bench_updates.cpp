// The component manager's download, verification and staged unpacking of a
// signed 100 MiB package of 2,000 entries from a loopback HTTP server,
// against, in the same run, the sum of a plain libcurl download of it, a
// Botan verification and an extraction with the core's zip reader.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <botan/data_src.h>
#include <botan/pubkey.h>
#include <botan/x509_key.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include "BenchRatio.h"
#include "YCMComponentManagerImpl.h"
#include "YDKGlobals.h"
#include "YDKModule.h"
#include "YDKPlatform.h"
#include "YNSNetworkClientImpl.h"
#include "YNSNetworkClientManagerImpl.h"
#include "YNSNetworkIOModule.h"
#include "YOSObject.h"
#include "YOSCore.h"

namespace
{
namespace fs = std::filesystem;
constexpr int kEntries = 2000;
// Integer division gives 52,428 bytes an entry, so 2,000 entries hold 104,856,000 bytes, 1,600
// short of 100 MiB. The size is also a multiple of 4 (13,107 words), so MakePackage can fill an
// entry with whole 32-bit words.
constexpr size_t kEntryBytes = 100u * 1024 * 1024 / kEntries;

// Binary and whole, since packages and signatures hold arbitrary bytes. A file that can't be
// opened gives an empty string, not an error.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Serves "/pkg.zip" and "/pkg.zip.sig" from memory, one connection at a time.
class FileServer
{
public:
    FileServer(std::string package, std::string signature)
        : m_package(std::move(package)), m_signature(std::move(signature))
    {
        // The port is left at zero, so the kernel picks a free one and getsockname reads it back
        // for Url. The socket already listens before the thread starts, so a client that connects
        // early waits in the backlog instead of being refused.
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(m_listener, 16) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            std::abort();
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~FileServer()
    {
        // The flag alone can't end a thread blocked in accept4; the shutdown makes that call fail,
        // and Serve leaves its loop. The descriptor is closed only after the join, so its number
        // can't be reused while the thread still accepts on it.
        m_stopping = true;
        ::shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        ::close(m_listener);
    }
    std::string Url(const char* path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

private:
    void Serve()
    {
        while (!m_stopping)
        {
            const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                break;
            std::string request;
            char buffer[4096];
            // The request may arrive in several pieces, so it is gathered until the blank line
            // that ends the headers.
            while (request.find("\r\n\r\n") == std::string::npos)
            {
                const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
                if (n <= 0)
                    break;
                request.append(buffer, static_cast<size_t>(n));
            }
            // The 17 characters include the space after the path, so only the exact signature path
            // matches. Any other request gets the package.
            const std::string& body = request.compare(0, 17, "GET /pkg.zip.sig ") == 0 ? m_signature : m_package;
            const std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " +
                                     std::to_string(body.size()) + "\r\n\r\n";
            // The && is used for control flow: the body goes out only when the whole head did.
            // Closing the connection after one answer matches the "Connection: close" header.
            Send(fd, head) && Send(fd, body);
            ::close(fd);
        }
    }
    static bool Send(int fd, const std::string& data)
    {
        size_t done = 0;
        while (done < data.size())
        {
            // send may take only part of a body this large, hence the loop over what is left. With
            // MSG_NOSIGNAL a client that hangs up gives an error here rather than a SIGPIPE that
            // would end the benchmark.
            const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

    const std::string m_package;
    const std::string m_signature;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

// Adds no behaviour: the using-declarations make the named base members public here, so that World
// and Ours can call them directly.
class BenchManager final : public YCMComponentManagerImpl
{
public:
    using YCMComponentManagerImpl::YCMComponentManagerImpl;
    using YCMComponentManagerImpl::DownloadPackage;
    using YCMComponentManagerImpl::EmptyFolder;
    using YCMComponentManagerImpl::InstallPackages;
    using YCMComponentManagerImpl::ListPackages;
    using YCMComponentManagerImpl::RemoveStagingTree;
};

// An installation with the publisher's key, the package and its signature,
// the core with the network service, the manager and the server.
struct World
{
    // The order matters: the package must exist before it is signed, and both files before
    // FileServer reads them into memory. The publisher's key is put in the installed folder before
    // the manager is created.
    World()
    {
        char pattern[] = "/tmp/bench-updates-XXXXXX";
        dir = ::mkdtemp(pattern);
        ::setenv("HOME", dir.c_str(), 1);
        ::setenv("YOREL_APPLICATION_DIR", (dir + "/app").c_str(), 1);
        fs::create_directories(dir + "/app/system/aps_addonmanager/installed");
        core = CreateCore(1);
        kit.reset(new YDKModule(core->GetRoot(), nullptr));
        core->StartServices();
        YNSRegisterNetworkEventType();
        network.Attach(new YNSNetworkClientManagerImpl());
        network->Start();
        YNSExchangeClientManager(network);
        factory.Attach(new YNSNetworkIOFactoryImpl());
        core->GetRoot()->RegisterInterface(IID_YNSNetworkIOFactory, static_cast<YNSNetworkIOFactory*>(factory.Get()));
        MakePackage();
        const std::string key = dir + "/publisher";
        YDKRunProcess("openssl", {"openssl", "genpkey", "-algorithm", "ed25519", "-out", key + ".key"}, 0);
        YDKRunProcess("openssl", {"openssl", "pkey", "-in", key + ".key", "-pubout", "-out", key + ".pem"}, 0);
        // With -rawin, openssl signs the file itself rather than a digest made beforehand, which
        // is the form Reference verifies as "Pure".
        YDKRunProcess("openssl",
                      {"openssl", "pkeyutl", "-sign", "-inkey", key + ".key", "-rawin", "-in", package, "-out",
                       package + ".sig"},
                      0);
        fs::copy_file(key + ".pem", dir + "/app/system/aps_addonmanager/installed/publisher.pem");
        server.reset(new FileServer(ReadAll(package), ReadAll(package + ".sig")));
        manager.Attach(new BenchManager(YCMManagerRole{true, true}));
        const std::string descriptor = dir + "/P.ycd";
        // The temporary stream is closed at the end of this statement, so the descriptor is fully
        // written before ParseYCDFile opens it.
        std::ofstream(descriptor) << "<?xml version=\"1.0\"?><SOFTPKG NAME=\"P\" VERSION=\"1\"><IMPLEMENTATION>"
                                     "<OS VALUE=\"Linux\"><OSVERSION VALUE=\"0\"/></OS></IMPLEMENTATION></SOFTPKG>";
        component.Attach(ParseYCDFile(YDKFromUTF8(descriptor.c_str()).c_str(), nullptr, YCM_STATUS_NEW));
        Botan::DataSource_Memory pem(ReadAll(key + ".pem"));
        publicKey.reset(Botan::X509::load_key(pem));
        curl_global_init(CURL_GLOBAL_ALL);
    }
    ~World()
    {
        // The manager goes first, while the network service and the core it was created under
        // still run. The client manager is withdrawn before it is stopped, and the core is
        // released last.
        manager.Release();
        YNSExchangeClientManager(nullptr);
        network->Stop();
        core->GetRoot()->UnregisterInterface(IID_YNSNetworkIOFactory);
        core->StopServices();
        kit.reset();
        core->Release();
        // The error_code overload reports a failed removal here instead of throwing out of the
        // destructor.
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    void MakePackage()
    {
        package = dir + "/pkg.zip";
        YDKPtr<YOSZipFileIO> zip;
        g_oIOFactory->CreateZipFileIO(&zip);
        zip->Open(YDKFromUTF8(package.c_str()).c_str(), YOS_IO_WRITE | YOS_IO_CREATE);
        // A fixed seed gives the same contents on each run, and random words hardly compress, so
        // the package stays near its full size. The words are drawn anew for each entry, so
        // entries differ.
        std::mt19937 random(7);
        std::vector<uint32_t> bytes(kEntryBytes / 4);
        for (int i = 0; i < kEntries; ++i)
        {
            for (uint32_t& word : bytes)
                word = random();
            // Entries spread over 20 folders of 100 files each: entry 41 becomes install/d1/f41.
            const std::wstring name = L"install/d" + std::to_wstring(i % 20) + L"/f" + std::to_wstring(i);
            zip->OpenEntry(name.c_str());
            uint32_t written = 0;
            zip->Write(bytes.data(), 4, static_cast<uint32_t>(bytes.size()), &written);
            zip->CloseEntry();
        }
        zip->Close();
    }

    std::string dir;
    std::string package;
    YOSCore* core = nullptr;
    std::unique_ptr<YDKModule> kit;
    YDKPtr<YNSNetworkClientManagerImpl> network;
    YDKPtr<YNSNetworkIOFactoryImpl> factory;
    std::unique_ptr<FileServer> server;
    YDKPtr<BenchManager> manager;
    YDKPtr<YCMComponentImpl> component;
    std::unique_ptr<Botan::Public_Key> publicKey;
};

// libcurl compares the result with the bytes it handed over. A short write, say 10,000 of 16,384,
// therefore makes curl_easy_perform fail, and Reference returns false.
size_t WriteFile(char* data, size_t size, size_t count, void* file)
{
    return std::fwrite(data, size, count, static_cast<FILE*>(file)) * size;
}

// Runs the three plain steps one after another. Once `ok` is false the later steps are skipped
// through &&, but the closing and removal at the end still run.
bool Reference(World& world)
{
    const std::string zipPath = world.dir + "/reference.zip";
    const std::string tree = world.dir + "/reference";
    FILE* file = std::fopen(zipPath.c_str(), "wb");
    CURL* curl = curl_easy_init();
    // The URL string dies with this statement; libcurl keeps its own copy.
    curl_easy_setopt(curl, CURLOPT_URL, world.server->Url("/pkg.zip").c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteFile);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
    bool ok = curl_easy_perform(curl) == CURLE_OK;
    curl_easy_cleanup(curl);
    // Closing flushes what stdio still buffers; ReadAll below would otherwise miss the end of the
    // package.
    std::fclose(file);
    const std::string bytes = ReadAll(zipPath);
    const std::string signature = ReadAll(world.package + ".sig");
    Botan::PK_Verifier verifier(*world.publicKey, "Pure");
    ok = ok && verifier.verify_message(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                       reinterpret_cast<const uint8_t*>(signature.data()), signature.size());
    YDKPtr<YOSZipFileIO> zip;
    g_oIOFactory->CreateZipFileIO(&zip);
    YDKPtr<YOSArray> names;
    ok = ok && zip->Open(YDKFromUTF8(zipPath.c_str()).c_str(), YOS_IO_READ) && zip->GetEntryNames(&names);
    std::vector<char> block(64 * 1024);
    // `ok` is tested first because `names` is filled only when the archive opened and listed its
    // entries.
    for (uint32_t i = 0; ok && i < names->GetCount(); ++i)
    {
        // Elements are lent, not retained.
        YOSInterface* element = nullptr;
        names->GetAt(i, &element);
        YOSString* name = static_cast<YOSString*>(element);
        const fs::path target = fs::path(tree) / YDKToUTF8(name->GetBuffer());
        fs::create_directories(target.parent_path());
        FILE* out = std::fopen(target.c_str(), "wb");
        ok = out != nullptr && zip->OpenEntry(name->GetBuffer());
        uint32_t read = 0;
        // Ends on a failed read, on a read of zero or on a short write; only the short write
        // clears `ok`.
        while (ok && zip->Read(block.data(), 1, static_cast<uint32_t>(block.size()), &read) && read > 0)
            ok = std::fwrite(block.data(), 1, read, out) == read;
        if (out != nullptr)
            std::fclose(out);
        // CloseEntry stands on the left so that it is called even after a failure.
        ok = zip->CloseEntry() && ok;
    }
    zip->Close();
    fs::remove_all(tree);
    fs::remove(zipPath);
    return ok;
}

// The packages are listed only after the download succeeded. The staging tree and the packages
// folder are emptied whatever the result, so the next call starts without the previous one's
// files.
bool Ours(World& world)
{
    const bool ok = world.manager->DownloadPackage(YDKFromUTF8(world.server->Url("/pkg.zip").c_str()),
                                                   world.component, 0, false) &&
                    world.manager->InstallPackages(world.manager->ListPackages());
    world.manager->RemoveStagingTree();
    world.manager->EmptyFolder(YDKFromUTF8((world.dir + "/app/system/aps_addonmanager/packages").c_str()));
    return ok;
}

void BM_SignedPackage100MiB(benchmark::State& state)
{
    // Built once, before RunRatio, so both sides work on the same package, key and server, and the
    // setup isn't repeated for each run.
    World world;
    RunRatio(state, [&] { return Ours(world); }, [&] { return Reference(world); });
}
} // namespace

// Real time is used because much of the work is waiting on the server's thread and on sockets,
// which the calling thread's CPU time would leave out.
BENCHMARK(BM_SignedPackage100MiB)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
