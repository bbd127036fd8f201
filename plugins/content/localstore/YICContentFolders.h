// The machine-wide content folders: yorel/content below the global folder,
// with "assets" and the database beside it. Every user can write the global
// folder, so each folder of the chain must be a real directory owned by root
// or this user and writable by nobody else, and the database a regular file
// of the same owners; anything else is refused, never followed.
#pragma once

#include "YDKString.h"

struct YICContentFolders
{
    // Full paths; empty while not found.
    YDKString content;
    YDKString assets;
    // The first path that failed the check; empty when the chain is sound.
    YDKString unsafe;
};

// Finds the chain, creating "assets" (and with `createChain` also "yorel"
// and "content") with mode 0755. False when a folder is missing, cannot be
// made, or fails the check (then `unsafe` names it).
bool YICFindContentFolders(bool createChain, YICContentFolders& folders);

// A missing file passes; an existing one must be a regular file of root or
// this user.
bool YICIsSafeDatabaseFile(const YDKString& path);

// Whether this user may write the database (or create it in its folder).
bool YICCanWriteDatabase(const YDKString& path);

// Creates a missing database file, empty, with mode 0644 (SQLite would take
// the process's umask); true when the file exists afterwards.
bool YICCreateDatabaseFile(const YDKString& path);
