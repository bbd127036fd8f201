// The kit's logging front end: a small stand-alone file logger, and the
// scoped lock that kit code puts around every core mutex. Records for the
// shared log go through the bound logger (YDK_LOG, YDKGlobals.h).
#pragma once

#include <cstdio>

class YOSThreadSync;

// An open log file, or null when closed. One thread at a time.
typedef std::FILE* YDKLogFile;

// Creates or empties the file; a null path leaves the holder null.
void YDKOpenLogFile(YDKLogFile* log, const char* path);
// Writes the text (formatted when the format holds "%", at most 1023
// characters) as UTF-8 without adding a line end, and flushes. Does nothing
// on a null holder.
void YDKLogToFile(YDKLogFile log, const wchar_t* format, ...);
// Closes the file when open and nulls the holder.
void YDKCloseLogFile(YDKLogFile* log);

// Locks the mutex for the scope; a null mutex is neither locked nor unlocked.
class YDKScopedLock
{
public:
    explicit YDKScopedLock(YOSThreadSync* mutex);
    ~YDKScopedLock();
    YDKScopedLock(const YDKScopedLock&) = delete;
    YDKScopedLock& operator=(const YDKScopedLock&) = delete;

private:
    YOSThreadSync* m_pMutex;
};
