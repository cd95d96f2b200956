#pragma once
// Plain files only, for what strangers hand us (the pictures of a deck, a
// pair's bitmap, the logo): a name is opened without blocking (a FIFO, a
// device or a socket never holds the caller up) and the opened handle is
// looked at, so only a plain file is ever read; new files are made only
// where no file is (never through a link or into a name taken meanwhile).
#include <cstdint>
#include <string>

#include "platform/files.h"

// What a name is (NameKind, files.h), without following it when it is a link.
NameKind KindOfName(const std::string& path);

// Reads the plain file at path whole. followLinks false refuses a name that
// is itself a link (symbolic link, reparse point) as notAFile. A file larger
// than maxBytes is refused (tooLarge) before anything is read.
FileCause ReadPlainFile(const std::string& path, Bytes& out, std::uint64_t maxBytes, bool followLinks = true);

// Makes a new plain file at path holding bytes, flushed and closed. Fails
// (accessDenied) when anything already has the name, a link included; a
// file left half written by a failed write is removed.
FileCause WriteNewFile(const std::string& path, const Bytes& bytes);

// Removes a file this run made (WriteNewFile), for undoing a create.
void RemoveMadeFile(const std::string& path);

// The same for a path in UTF-8 whatever the ANSI code page (the pictures of a
// learner's file, in folders named in any script): natively the same calls,
// on Windows through the wide path.
NameKind KindOfNameUtf8(const std::string& path);
FileCause ReadPlainFileUtf8(const std::string& path, Bytes& out, std::uint64_t maxBytes, bool followLinks = true);
FileCause WriteNewFileUtf8(const std::string& path, const Bytes& bytes);
void RemoveMadeFileUtf8(const std::string& path);
