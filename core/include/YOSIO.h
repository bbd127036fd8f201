// Byte streams: files, growing memory buffers, byte-order wrappers, zip
// archive entries, resources, sockets, hash and cipher streams.
//
// Reads and writes count elements (size x count bytes). Positions and sizes
// are unsigned 32-bit byte counts. The code of the last failure stays until
// the next failure overwrites it.
#pragma once

#include "YOSInterface.h"

class YOSString;
class YOSArray;
class YOSZipFileIO;

// Mode flags of YOSIO::Open.
//
// File streams: 1 reads an existing file; 2 appends to it (created when
// missing); 6 creates or truncates. Read and write together (3 or 7) also
// TRUNCATES an existing file: there is no update-in-place mode, so a caller
// that opens a file with 3 to change it loses its contents.
constexpr uint32_t YOS_IO_READ = 1;
constexpr uint32_t YOS_IO_WRITE = 2;
// The file need not exist. With write alone it truncates instead of appending.
constexpr uint32_t YOS_IO_CREATE = 4;

// Error codes of YOSIO::GetLastError.
constexpr uint32_t YOS_IO_ERROR_NONE = 0;
constexpr uint32_t YOS_IO_ERROR_FAILED = 1;
constexpr uint32_t YOS_IO_ERROR_END = 3;
constexpr uint32_t YOS_IO_ERROR_NOT_FOUND = 5;
constexpr uint32_t YOS_IO_ERROR_OPEN = 6;
constexpr uint32_t YOS_IO_ERROR_NOT_OPEN = 7;
constexpr uint32_t YOS_IO_ERROR_ALREADY_OPEN = 8;
constexpr uint32_t YOS_IO_ERROR_NOT_ALLOWED = 9;

// Byte orders: 0 big-endian, 1 little-endian, -1 the host's.
constexpr int32_t YOS_BYTE_ORDER_BIG = 0;
constexpr int32_t YOS_BYTE_ORDER_LITTLE = 1;
constexpr int32_t YOS_BYTE_ORDER_HOST = -1;

class YOSIO : public YOSInterface
{
public:
    virtual YOSBOOL GetName(YOSString** out) = 0;
    virtual uint32_t GetMode() = 0;
    virtual YOSBOOL Open(const wchar_t* name, uint32_t mode) = 0;
    virtual YOSBOOL Close() = 0;
    virtual YOSBOOL IsOpen() = 0;
    virtual YOSBOOL Lock() = 0;
    virtual YOSBOOL Unlock() = 0;
    virtual YOSBOOL Read(void* buffer, uint32_t elementSize, uint32_t count, uint32_t* countRead) = 0;
    virtual YOSBOOL Write(const void* data, uint32_t elementSize, uint32_t count, uint32_t* countWritten) = 0;
    virtual YOSBOOL SeekForward(uint32_t offset, uint32_t* newPosition) = 0;
    virtual YOSBOOL SeekBackward(uint32_t offset, uint32_t* newPosition) = 0;
    virtual YOSBOOL GetPosition(uint32_t* position) = 0;
    virtual YOSBOOL SetPosition(uint32_t position) = 0;
    virtual YOSBOOL Flush() = 0;
    virtual YOSBOOL GetSize(uint32_t* size) = 0;
    virtual uint32_t GetLastError() = 0;
};

class YOSIOFactory : public YOSInterface
{
public:
    virtual YOSBOOL CreateFileIO(YOSIO** out) = 0;
    virtual YOSBOOL CreatePipeIO(YOSIO** out) = 0;
    virtual YOSBOOL CreateZipFileIO(YOSZipFileIO** out) = 0;
    // The stream itself (retained) when the order is the host's, else a
    // byte-swapping wrapper around it.
    virtual YOSBOOL CreateByteOrderIO(YOSIO* stream, int32_t byteOrder, YOSIO** out) = 0;
    virtual YOSBOOL CreateMemoryIO(YOSIO** out) = 0;
    virtual YOSBOOL CreateConsoleIO(YOSIO** out) = 0;
};

// A stream over a whole zip archive. An archive is either read (mode 1) or
// written (mode 6, replacing an existing file); never updated in place. One
// entry is open at a time; Read and Write work on it. Entry names use "/" and
// are UTF-8 in the archive; names are compared exactly.
class YOSZipFileIO : public YOSIO
{
public:
    // A new array with a copy of every entry name, in the archive's order.
    virtual YOSBOOL GetEntryNames(YOSArray** out) = 0;
    virtual YOSBOOL OpenFirstEntry() = 0;
    virtual YOSBOOL OpenNextEntry() = 0;
    // Reading: opens the entry of that name (error 3 when there is none).
    // Writing: starts a new entry.
    virtual YOSBOOL OpenEntry(const wchar_t* name) = 0;
    virtual YOSBOOL CloseEntry() = 0;
};

// Options of the next entry a zip stream open for writing starts; the zip
// stream answers it through QueryInterface. Entries are deflated at the
// default level unless a level is set before OpenEntry; the level applies
// to that one entry only.
class YOSZipEntryOptions : public YOSInterface
{
public:
    // 0 stored, 1 (fastest) to 9 deflated at that level, -1 the default.
    virtual YOSBOOL SetNextEntryLevel(int32_t level) = 0;
};

// What the central directory of a zip stream open for reading declares of
// each entry; the zip stream answers it through QueryInterface. Reading an
// entry never gives more bytes than its declared size.
struct YOS_ZIP_ENTRY_INFO
{
    uint64_t uncompressedSize;
    uint64_t compressedSize;
    // The Unix file type and permission bits when the archive was made on
    // Unix, else 0.
    uint32_t unixMode;
};
// The type bits of unixMode, and the type of a symbolic link and of a folder.
constexpr uint32_t YOS_ZIP_UNIX_TYPE_MASK = 0170000;
constexpr uint32_t YOS_ZIP_UNIX_LINK = 0120000;
constexpr uint32_t YOS_ZIP_UNIX_FOLDER = 0040000;

class YOSZipEntryInfo : public YOSInterface
{
public:
    // The entry at that position of GetEntryNames' order; false past the
    // end and for an archive that is not being read.
    virtual YOSBOOL GetEntryInfo(uint32_t index, YOS_ZIP_ENTRY_INFO* info) = 0;
};
