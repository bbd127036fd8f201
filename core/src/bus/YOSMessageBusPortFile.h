// The port file "msgbus-lock" in the per-user folder, through which clients
// find the host: the port as a 4-byte little-endian number, then the host's
// secret. It exists while a host runs; the host keeps it open, mode 0600,
// under a write lock (an open-file-description lock, which ordinary record
// locks of other processes see and which no other descriptor of the host's
// own process can drop).
#pragma once

#include <cstddef>
#include <cstdint>

// Bytes of secret the host writes behind the port.
constexpr size_t YOS_MSGBUS_SECRET_SIZE = 32;
// Fewer bytes than this behind the port are no secret.
constexpr size_t YOS_MSGBUS_MIN_SECRET_SIZE = 16;

// "<per-user folder>/msgbus-lock", formed once per process.
const char* YOSGetMessageBusLockPath();

// The port at the start of the file, or -1 (no file, fewer than 4 bytes).
// Takes no lock: a file left by a host that crashed still answers.
int32_t YOSReadMessageBusPort();

// What a client connects with.
struct YOSMessageBusEndpoint
{
    int32_t port = -1;
    uint8_t secret[64] = {};
    size_t secretSize = 0;
};
// Port and secret, only while some host holds the file's write lock and the
// file belongs to this user; false otherwise.
bool YOSReadMessageBusEndpoint(YOSMessageBusEndpoint* endpoint);

// With a port: makes the per-user folder private (0700), creates or opens
// the file (0600), takes the write lock without waiting and writes port and
// secret in one write. False when the file cannot be opened, another host
// holds the lock, or the write fails; the file stays open until the call
// with -1. With -1: closes the file, and removes it when this process held
// the lock. Only the host's start and stop call it.
bool YOSWriteMessageBusPort(int32_t port, const uint8_t* secret, size_t secretSize);

// Fills `size` bytes from the kernel's random source; false when it cannot.
bool YOSMessageBusRandom(uint8_t* buffer, size_t size);
