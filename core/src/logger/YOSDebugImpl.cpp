#include "YOSDebugImpl.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <glib.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <ctime>

#include "YDKPlatform.h"
#include "YOSCoreFunctions.h"
#include "YOSLogFormat.h"

namespace yosdebugimpl
{
constexpr const wchar_t* kTooLong = L"<< LOGGER ERROR - Formatted string too long >>";
constexpr uint32_t kFormatBufferLength = 1024;
constexpr uint32_t kInfinite = 0xFFFFFFFFu;
// How long an opener waits for the creator to size and set up the ring.
constexpr int kSetUpWaitMs = 2000;
// How long an opener that found a ring never set up waits for the lock
// that another opener holds while it replaces the ring.
constexpr int kReplaceLockWaitMs = 200;
// How long the signal handler polls for the ring mutex.
constexpr int kSignalLockPollMs = 1000;

// The logger the GLib and signal handlers write through; null while there is none.
std::atomic<YOSDebugImpl*> s_pHandlerLogger{nullptr};

void SleepOneMillisecond()
{
    const timespec pause{0, 1000000L};
    ::nanosleep(&pause, nullptr);
}

void ReportStep(const char* where, int line, const char* step, int rc)
{
    std::fprintf(stderr, "%s:%d: %s failed - %s\n", where, line, step, std::strerror(rc));
}

// A process-shared, error-checking, robust mutex with its attribute in the
// header. Each failing step is reported and the next still runs.
void InitSharedMutex(pthread_mutexattr_t* attr, pthread_mutex_t* mutex, const char* where)
{
    int rc = pthread_mutexattr_init(attr);
    if (rc != 0)
        ReportStep(where, __LINE__, "pthread_mutexattr_init", rc);
    if ((rc = pthread_mutexattr_setpshared(attr, PTHREAD_PROCESS_SHARED)) != 0)
        ReportStep(where, __LINE__, "pthread_mutexattr_setpshared", rc);
    if ((rc = pthread_mutexattr_settype(attr, PTHREAD_MUTEX_ERRORCHECK)) != 0)
        ReportStep(where, __LINE__, "pthread_mutexattr_settype", rc);
    if ((rc = pthread_mutexattr_setrobust(attr, PTHREAD_MUTEX_ROBUST)) != 0)
        ReportStep(where, __LINE__, "pthread_mutexattr_setrobust", rc);
    if ((rc = pthread_mutex_init(mutex, attr)) != 0)
        ReportStep(where, __LINE__, "pthread_mutex_init", rc);
}

// Everything of a record but its text, taken before the ring is locked.
struct RecordFields
{
    const char* file;
    int32_t line;
    const char* function;
    int32_t level;
    uint32_t colour;
    const void* object;
    int32_t processId;
    int32_t threadId;
};

// Copies a name into its 128-byte field: the rest of the field is zero, so
// the name is NUL-terminated when shorter.
void PutName(char* field, const char* name)
{
    const size_t length = name != nullptr ? ::strnlen(name, YOS_LOG_NAME_LENGTH) : 0;
    if (length > 0)
        std::memcpy(field, name, length);
    std::memset(field + length, 0, YOS_LOG_NAME_LENGTH - length);
}

// Up to 511 bytes of a NUL-terminated text, of its first `length` bytes,
// cut on a UTF-8 character boundary, without trailing CR and LF. A byte that
// starts no well-formed character is stored as U+FFFD, so that readers of
// the ring always find UTF-8. Answers the bytes stored; the rest of the
// field is left as it was. Async-signal-safe.
size_t CopyText(char* field, const char* text, size_t length)
{
    static const unsigned char kReplacement[] = {0xEF, 0xBF, 0xBD};
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    // A run of ASCII, the usual text (a device's traffic line for each
    // packet), passes in one copy.
    const size_t asciiMost = length < YOS_LOG_TEXT_SIZE - 1 ? length : YOS_LOG_TEXT_SIZE - 1;
    size_t at = 0;
    while (at < asciiMost && bytes[at] < 0x80)
        ++at;
    if (at > 0)
        std::memcpy(field, bytes, at);
    size_t used = at;
    while (at < length)
    {
        uint32_t codePoint = 0;
        uint32_t n = YDKDecodeUTF8(bytes + at, &codePoint);
        const unsigned char* piece = bytes + at;
        size_t size = n;
        if (n == 0 || at + n > length)
        {
            n = 1;
            piece = kReplacement;
            size = sizeof(kReplacement);
        }
        if (used + size > YOS_LOG_TEXT_SIZE - 1)
            break;
        std::memcpy(field + used, piece, size);
        used += size;
        at += n;
    }
    while (used > 0 && (field[used - 1] == '\r' || field[used - 1] == '\n'))
        --used;
    return used;
}

// Writes every byte of a record once: straight into its slot of the ring,
// where a copy through a record on the stack cost a clearing and a copy of
// 808 bytes more per line. Async-signal-safe.
void WriteRecord(YOS_LOG_RECORD& record, const RecordFields& fields, int64_t timeStamp, const char* text,
                 size_t length)
{
    PutName(record.file, fields.file);
    PutName(record.function, fields.function);
    record.line = fields.line;
    record.level = fields.level;
    record.reserved = 0;
    record.fill = 0;
    record.processId = fields.processId;
    record.threadId = fields.threadId;
    record.timeStamp = timeStamp;
    record.colour = fields.colour;
    record.object = reinterpret_cast<uintptr_t>(fields.object);
    const size_t used = text != nullptr ? CopyText(record.text, text, length) : 0;
    std::memset(record.text + used, 0, YOS_LOG_TEXT_SIZE - used);
}

// Milliseconds since 1970-01-01 UTC. Async-signal-safe.
int64_t NowMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// ---- fatal signals: everything below runs in the handler and uses only
// async-signal-safe calls (and dladdr, as backtrace_symbols_fd does).

class SignalText
{
public:
    SignalText& Add(const char* text)
    {
        while (text != nullptr && *text != 0 && m_nLength + 1 < sizeof(m_szText))
            m_szText[m_nLength++] = *text++;
        m_szText[m_nLength] = 0;
        return *this;
    }
    SignalText& AddDecimal(long value, int width = 0)
    {
        char digits[24];
        int count = 0;
        const bool negative = value < 0;
        unsigned long magnitude = negative ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
        do
        {
            digits[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (negative)
            digits[count++] = '-';
        for (int pad = count; pad < width; ++pad)
            Add(" ");
        while (count > 0)
        {
            const char one[2] = {digits[--count], 0};
            Add(one);
        }
        return *this;
    }
    // Hexadecimal; digits 0 means as many as needed.
    SignalText& AddHex(uint64_t value, int digits, bool upper)
    {
        const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
        char buffer[17];
        int count = 0;
        do
        {
            buffer[count++] = set[value & 0xF];
            value >>= 4;
        } while (value != 0 && count < 16);
        while (count < digits)
            buffer[count++] = '0';
        while (count > 0)
        {
            const char one[2] = {buffer[--count], 0};
            Add(one);
        }
        return *this;
    }
    SignalText& AddPointer(const void* pointer)
    {
        return Add("0x").AddHex(reinterpret_cast<uintptr_t>(pointer), 0, false);
    }
    // The name right-aligned in six columns, as the register lines show it.
    SignalText& AddRegisterName(const char* name)
    {
        const size_t length = std::strlen(name);
        for (size_t pad = length; pad < 6; ++pad)
            Add(" ");
        return Add(name);
    }
    const char* Get() const { return m_szText; }

private:
    char m_szText[256] = {};
    size_t m_nLength = 0;
};

struct SignalNames
{
    const char* description;
    const char* const* reasons;
    int reasonCount;
};

constexpr const char* kIllReasons[] = {"illegal opcode",        "illegal operand",      "illegal addressing mode",
                                       "illegal trap",          "privileged opcode",    "privileged register",
                                       "coprocessor error",     "internal stack error"};
constexpr const char* kFpeReasons[] = {"integer divide by zero",       "integer overflow",
                                       "floating point divide by zero", "floating point overflow",
                                       "floating point underflow",     "floating point inexact result",
                                       "invalid floating point operation", "subscript out of range"};
constexpr const char* kSegvReasons[] = {"address not mapped to object", "invalid permissions for mapped object"};
constexpr const char* kBusReasons[] = {"invalid address alignment", "non-existent physical address",
                                       "object specific hardware error"};

SignalNames NamesOf(int signal)
{
    switch (signal)
    {
    case SIGILL:
        return {"illegal instruction", kIllReasons, 8};
    case SIGFPE:
        return {"floating point exception", kFpeReasons, 8};
    case SIGSEGV:
        return {"invalid memory reference", kSegvReasons, 2};
    case SIGBUS:
        return {"Access to an undefined portion of a memory object", kBusReasons, 3};
    default:
        return {"<unknown>", nullptr, 0};
    }
}

void DumpContext(YOSDebugImpl* logger, const ucontext_t* context)
{
    struct Register
    {
        const char* name;
        int index;
    };
    static constexpr Register kRegisters[] = {
        {"RAX", REG_RAX}, {"RBX", REG_RBX}, {"RCX", REG_RCX}, {"RDX", REG_RDX}, {"RSI", REG_RSI},
        {"RDI", REG_RDI}, {"RBP", REG_RBP}, {"RSP", REG_RSP}, {"R8", REG_R8},   {"R9", REG_R9},
        {"R10", REG_R10}, {"R11", REG_R11}, {"R12", REG_R12}, {"R13", REG_R13}, {"R14", REG_R14},
        {"R15", REG_R15}, {"RIP", REG_RIP}, {"Flags", REG_EFL}};
    for (const Register& reg : kRegisters)
    {
        SignalText line;
        line.AddRegisterName(reg.name).Add(" : ").AddHex(
            static_cast<uint64_t>(context->uc_mcontext.gregs[reg.index]), 16, true);
        logger->LogFromSignal("DumpContext", line.Get());
    }
}

void DumpStack(YOSDebugImpl* logger, const ucontext_t* context)
{
    void* frames[64];
    const int count = ::backtrace(frames, 64);
    const void* faulting =
        context != nullptr ? reinterpret_cast<const void*>(context->uc_mcontext.gregs[REG_RIP]) : nullptr;
    int first = 0;
    for (int i = 0; i < count; ++i)
    {
        if (frames[i] == faulting)
        {
            first = i;
            break;
        }
    }
    if (logger != nullptr)
    {
        for (int i = first; i < count; ++i)
        {
            SignalText line;
            line.AddDecimal(i - first, 2).Add(": ").AddPointer(frames[i]);
            Dl_info info{};
            const bool named = ::dladdr(frames[i], &info) != 0 && info.dli_sname != nullptr;
            if (named)
            {
                line.Add(" <").Add(info.dli_sname).Add("+");
                line.AddDecimal(static_cast<long>(reinterpret_cast<uintptr_t>(frames[i]) -
                                                  reinterpret_cast<uintptr_t>(info.dli_saddr)));
                line.Add("> (").Add(info.dli_fname).Add(")");
            }
            logger->LogFromSignal("DumpStack", line.Get());
            if (named && std::strcmp(info.dli_sname, "main") == 0)
                break;
        }
    }
    ::backtrace_symbols_fd(frames + first, count - first, STDERR_FILENO);
}

volatile sig_atomic_t s_nInSignalHandler = 0;

void SignalHandler(int signal, siginfo_t* info, void* rawContext)
{
    if (__atomic_exchange_n(&s_nInSignalHandler, 1, __ATOMIC_ACQ_REL) == 0)
    {
        const ucontext_t* context = static_cast<const ucontext_t*>(rawContext);
        if (YOSDebugImpl* logger = s_pHandlerLogger.load())
        {
            const SignalNames names = NamesOf(signal);
            const int code = info != nullptr ? info->si_code : 0;
            const char* reason = code >= 1 && code <= names.reasonCount ? names.reasons[code - 1] : "<unknown>";
            SignalText received;
            received.Add("Signal ").AddDecimal(signal).Add(" (").Add(names.description).Add(") received");
            logger->LogFromSignal("SignalHandler", received.Get());
            SignalText address;
            address.Add("Address: ").AddPointer(info != nullptr ? info->si_addr : nullptr);
            logger->LogFromSignal("SignalHandler", address.Get());
            SignalText because;
            because.Add("Reason: ").Add(reason);
            logger->LogFromSignal("SignalHandler", because.Get());
            if (context != nullptr)
                DumpContext(logger, context);
            DumpStack(logger, context);
        }
        else
        {
            DumpStack(nullptr, context);
        }
    }
    // Die by the same signal, so that the parent sees how the process ended.
    struct sigaction fallback{};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

// ---- GLib

void GlibLogFunc(const gchar* domain, GLogLevelFlags flags, const gchar* message, gpointer)
{
    YOSDebugImpl* logger = s_pHandlerLogger.load();
    if (logger == nullptr)
    {
        g_log_default_handler(domain, flags, message, nullptr);
        return;
    }
    // GLib's text is UTF-8 already: joined byte for byte, whatever the locale.
    char text[kFormatBufferLength];
    std::snprintf(text, sizeof(text), "%s: %s", domain != nullptr ? domain : "", message != nullptr ? message : "");
    logger->Log(YOSSourceBaseName(__FILE__), __LINE__, "GlibLogFunc", YOSGlibLogLevel(flags), YOS_LOG_FLAG_SHARED,
                0, nullptr, text);
}

const char* const kGlibDomains[] = {nullptr, "GLib", "GLib-GObject", "Gdk", "Gtk", "glibmm", "Pango", "GdkPixbuf"};
constexpr int kFatalSignals[] = {SIGFPE, SIGILL, SIGSEGV, SIGBUS};
guint s_glibHandlerIds[sizeof(kGlibDomains) / sizeof(kGlibDomains[0])];
struct sigaction s_previousActions[sizeof(kFatalSignals) / sizeof(kFatalSignals[0])];

// Installed by the logger that the handlers write through, and removed with
// it: no handler outlives its logger or the library's code.
void InstallHandlers()
{
    const GLogLevelFlags all = static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION);
    for (size_t i = 0; i < sizeof(kGlibDomains) / sizeof(kGlibDomains[0]); ++i)
        s_glibHandlerIds[i] = g_log_set_handler(kGlibDomains[i], all, GlibLogFunc, nullptr);

    // The first backtrace loads the unwinder; do it now rather than in the handler.
    void* warm[2];
    ::backtrace(warm, 2);

    struct sigaction action{};
    action.sa_sigaction = SignalHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_RESETHAND;
    for (size_t i = 0; i < sizeof(kFatalSignals) / sizeof(kFatalSignals[0]); ++i)
        ::sigaction(kFatalSignals[i], &action, &s_previousActions[i]);
}

void RemoveHandlers()
{
    for (size_t i = 0; i < sizeof(kGlibDomains) / sizeof(kGlibDomains[0]); ++i)
        g_log_remove_handler(kGlibDomains[i], s_glibHandlerIds[i]);
    for (size_t i = 0; i < sizeof(kFatalSignals) / sizeof(kFatalSignals[0]); ++i)
    {
        // A handler already reset by a delivery stays at the default.
        struct sigaction current{};
        ::sigaction(kFatalSignals[i], nullptr, &current);
        if ((current.sa_flags & SA_SIGINFO) != 0 && current.sa_sigaction == SignalHandler)
            ::sigaction(kFatalSignals[i], &s_previousActions[i], nullptr);
    }
}
} // namespace yosdebugimpl

void YOSGetLogRingName(char* buffer, size_t size)
{
    const char* base = std::getenv("YOREL_LOG_NAME");
    if (base == nullptr || *base == 0)
        base = "yorelLogSharedMemory";
    while (*base == '/')
        ++base;
    std::snprintf(buffer, size, "/%s-%u", base, static_cast<unsigned>(::geteuid()));
}

void YOSLogRefusal(const char* file, int32_t line, const char* function, const void* object, const wchar_t* format,
                   ...)
{
    std::wstring text;
    va_list args;
    va_start(args, format);
    const bool ok = YOSFormatWideV(text, yosdebugimpl::kFormatBufferLength, format, args);
    va_end(args);
    if (!ok)
        text = yosdebugimpl::kTooLong;
    std::string utf8 = YDKToUTF8(text.c_str());
    if (YOSDebug* logger = g_pYOSDebug.Get())
        logger->Log(file, line, function, YOS_LOG_ERROR, YOS_LOG_FLAG_SHARED, 0, object, utf8.c_str());
    // One line, whatever a path in it holds.
    std::replace_if(utf8.begin(), utf8.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    std::fprintf(stderr, "%s\n", utf8.c_str());
}

int32_t YOSGlibLogLevel(uint32_t glibLevelFlags)
{
    const uint32_t level = glibLevelFlags & G_LOG_LEVEL_MASK;
    return level == G_LOG_LEVEL_ERROR || level == G_LOG_LEVEL_CRITICAL || level == G_LOG_LEVEL_WARNING ? 2 : 0;
}

size_t YOSWideToUTF8Cut(const wchar_t* text, char* buffer, size_t size)
{
    if (size == 0)
        return 0;
    size_t used = 0;
    for (; text != nullptr && *text != 0; ++text)
    {
        uint32_t c = static_cast<uint32_t>(*text);
        if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
            c = 0xFFFD;
        unsigned char encoded[4];
        const size_t n = YDKEncodeUTF8(c, encoded);
        if (used + n > size - 1)
            break;
        std::memcpy(buffer + used, encoded, n);
        used += n;
    }
    buffer[used] = 0;
    return used;
}

// ---- cSharedMemory

cSharedMemory::cSharedMemory(const char* name, size_t dataSize) : m_nDataSize(dataSize)
{
    if (name[0] == '/')
        std::snprintf(m_szName, sizeof(m_szName), "%.63s", name);
    else
        std::snprintf(m_szName, sizeof(m_szName), "/%.62s", name);
    _Open(true);
}

cSharedMemory::~cSharedMemory()
{
    _Unmap();
    if (m_nFd >= 0)
        ::close(m_nFd);
}

void cSharedMemory::_Unmap()
{
    if (m_pMapped == nullptr)
        return;
    ::munmap(m_pMapped, m_nMappedSize);
    if (!m_bOpenedExisting)
        ::shm_unlink(m_szName);
    m_pMapped = nullptr;
    m_nMappedSize = 0;
}

void cSharedMemory::_Open(bool mayReplace)
{
    const size_t objectSize = m_nDataSize + YOSLogHeader::kObjectOffset;
    m_bOpenedExisting = false;

    // Private to the user: the records may hold anything a component logs.
    int fd = ::shm_open(m_szName, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    size_t mapSize = objectSize;
    if (fd >= 0)
    {
        // Held until the version is out: an opener that can take this lock
        // knows that the creator is gone.
        ::flock(fd, LOCK_EX);
        ::fchmod(fd, 0600);
        if (::ftruncate(fd, static_cast<off_t>(objectSize)) != 0)
        {
            std::fprintf(stderr, "cSharedMemory::cSharedMemory:%d: ftruncate failed: %s\n", __LINE__,
                         std::strerror(errno));
            ::shm_unlink(m_szName);
            ::close(fd);
            return;
        }
    }
    else
    {
        if (errno == EEXIST)
        {
            m_bOpenedExisting = true;
            fd = ::shm_open(m_szName, O_RDWR | O_CLOEXEC, 0);
        }
        struct stat info{};
        if (fd < 0 || ::fstat(fd, &info) != 0 || info.st_uid != ::geteuid())
        {
            // A ring that another user made under this user's name is not ours to write.
            std::fprintf(stderr, "Unable to open shared memory object '%s'\n", m_szName);
            if (fd >= 0)
                ::close(fd);
            return;
        }
        if (!_WaitForSize(fd, objectSize, &mapSize))
        {
            if (mayReplace && _ReplaceDead(fd))
                return;
            std::fprintf(stderr, "cSharedMemory::cSharedMemory:%d: shared memory object '%s' was not set up in time\n",
                         __LINE__, m_szName);
            ::close(fd);
            return;
        }
    }

    void* mapped = ::mmap(nullptr, mapSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED)
    {
        std::fprintf(stderr, "cSharedMemory::cSharedMemory:%d: mmap failed: %s\n", __LINE__, std::strerror(errno));
        if (!m_bOpenedExisting)
            ::shm_unlink(m_szName);
        ::close(fd);
        return;
    }
    m_pMapped = static_cast<uint8_t*>(mapped);
    m_nMappedSize = mapSize;
    if (!m_bOpenedExisting)
    {
        *reinterpret_cast<uint32_t*>(m_pMapped) = 0; // no preferred address: every process maps where it can
        m_nFd = fd;
        return;
    }
    if (_WaitForVersion())
    {
        ::close(fd);
        return;
    }
    if (mayReplace && _ReplaceDead(fd))
        return;
    // The creator is alive but stuck: the log stays closed.
    std::fprintf(stderr, "YOSDebugImpl::Initialize - The shared log was not set up in time\n");
    _Unmap();
    ::close(fd);
}

void cSharedMemory::EndSetUp()
{
    if (m_nFd >= 0)
        ::close(m_nFd);
    m_nFd = -1;
}

bool cSharedMemory::_WaitForVersion() const
{
    const uint32_t* version = reinterpret_cast<const uint32_t*>(GetData() + YOSLogHeader::kVersion);
    for (int waited = 0; __atomic_load_n(version, __ATOMIC_ACQUIRE) == 0; ++waited)
    {
        if (waited >= yosdebugimpl::kSetUpWaitMs)
            return false;
        yosdebugimpl::SleepOneMillisecond();
    }
    return true;
}

// A ring whose creator died before publishing it would refuse every process
// of this user until the next boot. When nobody holds the creator's lock and
// the name still names this object, it is removed and made again; one of
// several processes doing this at once makes it, the others open that one.
bool cSharedMemory::_ReplaceDead(int fd)
{
    // Another opener may hold the lock for a moment while it replaces the ring.
    for (int waited = 0; ::flock(fd, LOCK_EX | LOCK_NB) != 0; ++waited)
    {
        if (waited >= yosdebugimpl::kReplaceLockWaitMs)
            return false;
        yosdebugimpl::SleepOneMillisecond();
    }
    struct stat mine{};
    struct stat named{};
    const int current = ::shm_open(m_szName, O_RDONLY | O_CLOEXEC, 0);
    const bool same = current >= 0 && ::fstat(fd, &mine) == 0 && ::fstat(current, &named) == 0 &&
                      mine.st_dev == named.st_dev && mine.st_ino == named.st_ino;
    if (current >= 0)
        ::close(current);
    if (same)
    {
        ::shm_unlink(m_szName);
        std::fprintf(stderr, "cSharedMemory::cSharedMemory - shared memory object '%s' was never set up: made again\n",
                     m_szName);
    }
    // Another process may have replaced it already: then that one is opened.
    m_bOpenedExisting = true;
    _Unmap();
    ::close(fd);
    _Open(false);
    return true;
}

// The creator sizes the object in one step right after creating it; until
// then it has size 0 and must not be mapped. A smaller, stable object is
// mapped as it is after the wait so that its version can be judged.
bool cSharedMemory::_WaitForSize(int fd, size_t objectSize, size_t* actual)
{
    struct stat info{};
    for (int waited = 0;; ++waited)
    {
        if (::fstat(fd, &info) != 0)
            return false;
        if (static_cast<size_t>(info.st_size) >= objectSize)
            break;
        if (waited >= yosdebugimpl::kSetUpWaitMs)
        {
            if (static_cast<size_t>(info.st_size) < YOSLogHeader::kObjectOffset + YOSLogHeader::kReadIndex + 4)
                return false;
            break;
        }
        yosdebugimpl::SleepOneMillisecond();
    }
    *actual = static_cast<size_t>(info.st_size);
    return true;
}

// ---- cMutex

pthread_mutex_t* cMutex::_Mutex() const
{
    return reinterpret_cast<pthread_mutex_t*>(m_pBlock + (YOSLogHeader::kMutex - YOSLogHeader::kMutexBlock));
}

void cMutex::InitInfo()
{
    yosdebugimpl::InitSharedMutex(reinterpret_cast<pthread_mutexattr_t*>(m_pBlock), _Mutex(), "cMutex::InitInfo");
}

namespace yosdebugimpl
{
// A robust mutex whose holder died is ours now; the ring's indices are
// single words, so the state it left is usable.
bool Acquired(pthread_mutex_t* mutex, int rc)
{
    if (rc == EOWNERDEAD)
    {
        pthread_mutex_consistent(mutex);
        return true;
    }
    return rc == 0;
}
} // namespace yosdebugimpl

bool cMutex::Lock(uint32_t milliseconds)
{
    pthread_mutex_t* mutex = _Mutex();
    if (milliseconds == yosdebugimpl::kInfinite)
        return yosdebugimpl::Acquired(mutex, pthread_mutex_lock(mutex));
    // A free ring, the usual case, costs no clock reading for a deadline.
    const int tried = pthread_mutex_trylock(mutex);
    if (tried != EBUSY)
        return yosdebugimpl::Acquired(mutex, tried);
#if defined(__SANITIZE_THREAD__)
    // The thread checker knows no pthread_mutex_clocklock: it would take
    // the next unlock for one of an unlocked mutex.
    const timespec deadline = YOSDeadlineAfter(CLOCK_REALTIME, milliseconds);
    return yosdebugimpl::Acquired(mutex, pthread_mutex_timedlock(mutex, &deadline));
#else
    const timespec deadline = YOSDeadlineAfter(CLOCK_MONOTONIC, milliseconds);
    return yosdebugimpl::Acquired(mutex, pthread_mutex_clocklock(mutex, CLOCK_MONOTONIC, &deadline));
#endif
}

bool cMutex::LockFromSignal()
{
    pthread_mutex_t* mutex = _Mutex();
    for (int attempt = 0; attempt < yosdebugimpl::kSignalLockPollMs; ++attempt)
    {
        const int rc = pthread_mutex_trylock(mutex);
        if (rc != EBUSY)
            return yosdebugimpl::Acquired(mutex, rc);
        yosdebugimpl::SleepOneMillisecond();
    }
    return false;
}

bool cMutex::Unlock()
{
    return pthread_mutex_unlock(_Mutex()) == 0;
}

// ---- cEvent

uint8_t* cEvent::_Field(size_t headerOffset) const
{
    return m_pBlock + (headerOffset - YOSLogHeader::kEventBlock);
}

pthread_mutex_t* cEvent::_Mutex() const
{
    return reinterpret_cast<pthread_mutex_t*>(_Field(YOSLogHeader::kEventMutex));
}

pthread_cond_t* cEvent::_Cond() const
{
    return reinterpret_cast<pthread_cond_t*>(_Field(YOSLogHeader::kEventCond));
}

void cEvent::InitInfo(bool manualReset, bool initialState)
{
    *_Field(YOSLogHeader::kEventManualReset) = manualReset ? 1 : 0;
    *_Field(YOSLogHeader::kEventSignalled) = initialState ? 1 : 0;
    yosdebugimpl::InitSharedMutex(reinterpret_cast<pthread_mutexattr_t*>(_Field(YOSLogHeader::kEventMutexAttr)),
                                  _Mutex(), "cEvent::InitInfo");
    pthread_condattr_t* condAttr = reinterpret_cast<pthread_condattr_t*>(_Field(YOSLogHeader::kEventCondAttr));
    int rc = pthread_condattr_init(condAttr);
    if (rc != 0)
        yosdebugimpl::ReportStep("cEvent::InitInfo", __LINE__, "pthread_condattr_init", rc);
    if ((rc = pthread_condattr_setpshared(condAttr, PTHREAD_PROCESS_SHARED)) != 0)
        yosdebugimpl::ReportStep("cEvent::InitInfo", __LINE__, "pthread_condattr_setpshared", rc);
    pthread_condattr_setclock(condAttr, CLOCK_MONOTONIC);
    if ((rc = pthread_cond_init(_Cond(), condAttr)) != 0)
        yosdebugimpl::ReportStep("cEvent::InitInfo", __LINE__, "pthread_cond_init", rc);
}

bool cEvent::Wait(uint32_t milliseconds)
{
    pthread_mutex_t* mutex = _Mutex();
    int rc = pthread_mutex_lock(mutex);
    if (!yosdebugimpl::Acquired(mutex, rc))
    {
        std::fprintf(stderr, "cEvent::Wait:%d: pthread_mutex_lock failed: %s\n", __LINE__, std::strerror(rc));
        return false;
    }
    uint8_t* signalled = _Field(YOSLogHeader::kEventSignalled);
    const timespec deadline = YOSDeadlineAfter(CLOCK_MONOTONIC, milliseconds == yosdebugimpl::kInfinite ? 0 : milliseconds);
    while (__atomic_load_n(signalled, __ATOMIC_ACQUIRE) == 0)
    {
        rc = milliseconds == yosdebugimpl::kInfinite ? pthread_cond_wait(_Cond(), mutex)
                                                     : pthread_cond_timedwait(_Cond(), mutex, &deadline);
        if (rc == EOWNERDEAD)
        {
            pthread_mutex_consistent(mutex);
            continue;
        }
        if (rc != 0)
        {
            if (rc != ETIMEDOUT)
                std::fprintf(stderr, "cEvent::Wait:%d: pthread_cond_timedwait failed: %s\n", __LINE__,
                             std::strerror(rc));
            if ((rc = pthread_mutex_unlock(mutex)) != 0)
                std::fprintf(stderr, "cEvent::Wait:%d: pthread_mutex_unlock failed: %s\n", __LINE__,
                             std::strerror(rc));
            return false;
        }
    }
    if (*_Field(YOSLogHeader::kEventManualReset) == 0)
        __atomic_store_n(signalled, 0, __ATOMIC_RELEASE);
    if ((rc = pthread_mutex_unlock(mutex)) != 0)
    {
        std::fprintf(stderr, "cEvent::Wait:%d: pthread_mutex_unlock failed: %s\n", __LINE__, std::strerror(rc));
        return false;
    }
    return true;
}

bool cEvent::Signal()
{
    pthread_mutex_t* mutex = _Mutex();
    int rc = pthread_mutex_lock(mutex);
    if (!yosdebugimpl::Acquired(mutex, rc))
    {
        std::fprintf(stderr, "cEvent::Signal:%d: pthread_mutex_lock failed: %s\n", __LINE__, std::strerror(rc));
        return false;
    }
    bool ok = true;
    uint8_t* signalled = _Field(YOSLogHeader::kEventSignalled);
    if (__atomic_load_n(signalled, __ATOMIC_ACQUIRE) == 0)
    {
        // A manual-reset event releases every waiter; an auto-reset one a single waiter.
        rc = *_Field(YOSLogHeader::kEventManualReset) != 0 ? pthread_cond_broadcast(_Cond())
                                                           : pthread_cond_signal(_Cond());
        if (rc != 0)
        {
            std::fprintf(stderr, "cEvent::Signal:%d: pthread_cond_signal failed: %s\n", __LINE__, std::strerror(rc));
            ok = false;
        }
    }
    __atomic_store_n(signalled, 1, __ATOMIC_RELEASE);
    if ((rc = pthread_mutex_unlock(mutex)) != 0)
    {
        std::fprintf(stderr, "cEvent::Signal:%d: pthread_mutex_unlock failed: %s\n", __LINE__, std::strerror(rc));
        ok = false;
    }
    return ok;
}

bool cEvent::Reset()
{
    __atomic_store_n(_Field(YOSLogHeader::kEventSignalled), 0, __ATOMIC_RELEASE);
    return true;
}

// ---- YOSDebugImpl

YOSDebugImpl::YOSDebugImpl()
{
    _Initialize();
    // One logger of the process takes over GLib's output and the fatal signals.
    YOSDebugImpl* none = nullptr;
    if (yosdebugimpl::s_pHandlerLogger.compare_exchange_strong(none, this))
        yosdebugimpl::InstallHandlers();
}

YOSDebugImpl::~YOSDebugImpl()
{
    if (yosdebugimpl::s_pHandlerLogger.load() == this)
    {
        yosdebugimpl::RemoveHandlers();
        yosdebugimpl::s_pHandlerLogger.store(nullptr);
    }
    _Close();
}

void YOSDebugImpl::_Initialize()
{
    if (m_pSharedMemory != nullptr)
        return;
    char name[64];
    YOSGetLogRingName(name, sizeof(name));
    m_pSharedMemory = new cSharedMemory(name, YOS_LOG_DATA_SIZE);
    uint8_t* header = m_pSharedMemory->GetData();
    if (header == nullptr)
    {
        _Close();
        return;
    }
    uint32_t* version = reinterpret_cast<uint32_t*>(header + YOSLogHeader::kVersion);
    // An opener finds the version published (the shared memory waited for it).
    if (m_pSharedMemory->IsCreator())
    {
        *reinterpret_cast<uint32_t*>(header + YOSLogHeader::kHeaderSize) = YOSLogHeader::kSize;
        *reinterpret_cast<uint32_t*>(header + YOSLogHeader::kWriteIndex) = 0;
        *reinterpret_cast<uint32_t*>(header + YOSLogHeader::kReadIndex) = 0;
        cMutex(header + YOSLogHeader::kMutexBlock).InitInfo();
        cEvent(header + YOSLogHeader::kEventBlock).InitInfo(true, false);
        // Published last: openers wait for it before they touch anything else.
        __atomic_store_n(version, YOS_LOG_VERSION, __ATOMIC_RELEASE);
        m_pSharedMemory->EndSetUp();
    }
    const uint32_t found = __atomic_load_n(version, __ATOMIC_ACQUIRE);
    const uint32_t headerSize = *reinterpret_cast<uint32_t*>(header + YOSLogHeader::kHeaderSize);
    const size_t needed = size_t(headerSize) + size_t(YOS_LOG_RECORD_COUNT) * sizeof(YOS_LOG_RECORD);
    if ((found >> 16) != YOS_LOG_MAJOR_VERSION || headerSize < YOSLogHeader::kSize ||
        needed > m_pSharedMemory->GetDataSize())
    {
        std::fprintf(stderr, "YOSDebugImpl::Initialize - Incompatible version of the logger is already running\n");
        _Close();
        return;
    }
    m_pMutex = new cMutex(header + YOSLogHeader::kMutexBlock);
    m_pEvent = new cEvent(header + YOSLogHeader::kEventBlock);
    m_pRing = header + headerSize;
    m_pHeader = header;
}

void YOSDebugImpl::_Close()
{
    m_pHeader = nullptr;
    m_pRing = nullptr;
    delete m_pEvent;
    m_pEvent = nullptr;
    delete m_pMutex;
    m_pMutex = nullptr;
    delete m_pSharedMemory;
    m_pSharedMemory = nullptr;
}

YOSBOOL YOSDebugImpl::QueryInterface(const YOSIID& id, void** out)
{
    if (YOSIsEqualId(id, IID_YOSDebug))
    {
        *out = static_cast<YOSDebug*>(this);
        return 1;
    }
    *out = nullptr;
    return 0;
}

YOS_LOG_RECORD* YOSDebugImpl::_Slot(uint32_t counter) const
{
    return reinterpret_cast<YOS_LOG_RECORD*>(m_pRing) + (counter & YOS_LOG_SLOT_MASK);
}

YOSBOOL YOSDebugImpl::LogFormat(const char* file, int32_t line, const char* function, int32_t level, uint32_t flags,
                                uint32_t colour, const void* object, const wchar_t* format, ...)
{
    // Log would write nothing: answer before paying for the formatting.
    if ((flags & YOS_LOG_FLAG_SHARED) == 0 || m_pHeader == nullptr)
        return 1;
    const wchar_t* wide = format != nullptr ? format : L"";
    std::wstring formatted;
    if (std::wcschr(wide, L'%') != nullptr)
    {
        va_list args;
        va_start(args, format);
        const bool ok = YOSFormatWideV(formatted, yosdebugimpl::kFormatBufferLength, wide, args);
        va_end(args);
        wide = ok ? formatted.c_str() : yosdebugimpl::kTooLong;
    }
    else if (::wcsnlen(wide, yosdebugimpl::kFormatBufferLength) >= yosdebugimpl::kFormatBufferLength)
    {
        wide = yosdebugimpl::kTooLong;
    }
    char text[YOS_LOG_TEXT_SIZE];
    YOSWideToUTF8Cut(wide, text, sizeof(text));
    return Log(file, line, function, level, flags, colour, object, text);
}

YOSBOOL YOSDebugImpl::Log(const char* file, int32_t line, const char* function, int32_t level, uint32_t flags,
                          uint32_t colour, const void* object, const char* text)
{
    if ((flags & YOS_LOG_FLAG_SHARED) == 0 || m_pHeader == nullptr)
        return 1;
    const yosdebugimpl::RecordFields fields{file, line, function, level, colour, object, YOSGetProcessId(),
                                            YOSGetThreadId()};
    const size_t length = text != nullptr ? ::strnlen(text, YOS_LOG_TEXT_SIZE) : 0;
    return _Append(fields, text, length, false) ? 1 : 0;
}

void YOSDebugImpl::LogFromSignal(const char* function, const char* text)
{
    // Once the ring's lock could not be had, waiting for it again for every
    // line would keep a dying process alive for a second per line.
    static volatile sig_atomic_t s_nRingUnavailable = 0;
    if (m_pHeader != nullptr && s_nRingUnavailable == 0)
    {
        const yosdebugimpl::RecordFields fields{YOSSourceBaseName(__FILE__), __LINE__, function, YOS_LOG_ERROR, 0,
                                                nullptr, static_cast<int32_t>(::getpid()),
                                                static_cast<int32_t>(::syscall(SYS_gettid))};
        if (_Append(fields, text, std::strlen(text), true))
            return;
        s_nRingUnavailable = 1;
    }
    (void)!::write(STDERR_FILENO, text, std::strlen(text));
    (void)!::write(STDERR_FILENO, "\n", 1);
}

bool YOSDebugImpl::_Append(const yosdebugimpl::RecordFields& fields, const char* text, size_t length, bool fromSignal)
{
    // The clock is read before the lock, so that no writer waits on it.
    const int64_t timeStamp = yosdebugimpl::NowMilliseconds();
    if (!(fromSignal ? m_pMutex->LockFromSignal() : m_pMutex->Lock(1000)))
    {
        static const char kTimeout[] = "Timeout acquiring log mutex!\n";
        if (fromSignal)
            (void)!::write(STDERR_FILENO, kTimeout, sizeof(kTimeout) - 1);
        else
            std::fputs(kTimeout, stderr);
        return false;
    }
    uint32_t* writeIndex = _Index(YOSLogHeader::kWriteIndex);
    uint32_t* readIndex = _Index(YOSLogHeader::kReadIndex);
    const uint32_t n = *writeIndex;
    // The slot first, then the write index: a writer that dies between the
    // two leaves its record unpublished.
    yosdebugimpl::WriteRecord(*_Slot(n), fields, timeStamp, text, length);
    *writeIndex = n + 1;
    const uint32_t unread = n + 1 - *readIndex;
    if (unread == 1)
        m_pEvent->Signal();
    else if (unread >= YOS_LOG_RECORD_COUNT)
        *readIndex = n + 1 - (YOS_LOG_RECORD_COUNT - 1); // the oldest unread record is given up
    m_pMutex->Unlock();
    return true;
}

uint32_t YOSDebugImpl::GetRecords(YOS_LOG_RECORD* records, uint32_t count, uint32_t* readIndex,
                                  uint32_t* writeIndex, uint32_t waitMs)
{
    if (m_pHeader == nullptr)
        return 0;
    if (!m_pEvent->Wait(waitMs))
        return 0;
    if (!m_pMutex->Lock(waitMs))
    {
        std::fputs("YOSDebugImpl::GetRecords - Timeout waiting on mutex\n", stderr);
        return 0;
    }
    uint32_t* sharedRead = _Index(YOSLogHeader::kReadIndex);
    const uint32_t written = *_Index(YOSLogHeader::kWriteIndex);
    uint32_t next = *sharedRead;
    if (readIndex != nullptr)
        *readIndex = next;
    if (writeIndex != nullptr)
        *writeIndex = written;
    uint32_t copied = 0;
    if (next == written)
    {
        m_pEvent->Reset();
    }
    else
    {
        while (copied < count)
        {
            std::memcpy(&records[copied++], _Slot(next), sizeof(YOS_LOG_RECORD));
            *sharedRead = ++next;
            if (next == written)
            {
                m_pEvent->Reset();
                break;
            }
        }
    }
    if (!m_pMutex->Unlock())
        std::fputs("YOSDebugImpl::GetRecords - Error releasing mutex\n", stderr);
    return copied;
}
