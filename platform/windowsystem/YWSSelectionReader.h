// Reads another client's selection over a connection of its own to the X
// server, INCR transfers included, with limits: a read ends when the owner,
// once it has answered, makes no progress for 2 s, after 10 s in all, or
// past 256 MiB. GTK 2's own
// reader grows its buffer chunk by chunk and has only a 30 s idle limit.
// The caller's thread; while it waits, it runs `pump` (the window system
// lets the GTK main loop run there, so its own windows stay alive).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace ywsselection
{
enum class ReadResult
{
    kData,     // bytes hold the data
    kNone,     // no owner, or the owner has no such data
    kTimedOut, // the owner stalled or was too slow
    kTooBig,
    kFailed,   // no connection to the display
    kBusy,     // asked from within another read's pump
};

struct Limits
{
    int idleMilliseconds = 2000;
    int totalMilliseconds = 10000;
    size_t maxBytes = size_t(256) << 20;
    std::function<void()> pump;
};

// The data of the target ("TARGETS" answers atoms: see ReadTargets).
ReadResult Read(const std::string& display, const char* selection, const std::string& target, std::string* bytes,
                const Limits& limits = Limits());
// For several lists of targets at once, with one look at the owner's
// offer: has[i] tells whether the owner offers one of sets[i] (atoms are
// compared, never named: a bogus atom in another client's list must not
// raise an X error).
ReadResult HasTargets(const std::string& display, const char* selection,
                      const std::vector<std::vector<std::string>>& sets, std::vector<bool>* has,
                      const Limits& limits = Limits());
// Closes the reader's connection; the window system's shutdown.
void Close();
// Whether any client owns the selection, asked on GDK's connection (the GTK
// thread): a drag whose source has gone leaves its selection without one.
bool HasOwner(const char* selection);
} // namespace ywsselection
