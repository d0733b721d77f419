#pragma once
// Where the send command keeps the attachments it hands to the mail program.
// Many mail programs return at once and read the attachment seconds later, or
// only when the message goes, so an attachment outlives the program that
// wrote it: each send gets a folder of its own in the user's cache folder,
// and a later start or send sweeps the folders older than a day.
//
// Only what this program makes there is ever removed: folders named
// "send-" + a number inside the cache folder, and in them the attachment
// ("lista-de-precos-2026-12-15.pdf") and the safe file writer's hidden
// working names. Symbolic links are never followed nor removed, and a folder
// holding anything else keeps it and stays.

#include <QString>

#include <chrono>

namespace relata {

// How long an attachment is kept for the mail program.
inline constexpr std::chrono::hours kSendAttachmentsKeptFor{24};

// $XDG_CACHE_HOME/relata/send, or ~/.cache/relata/send when XDG_CACHE_HOME is
// unset or not absolute.
QString SendCacheFolder();

// Makes a new folder for one send's attachment in SendCacheFolder(), with the
// folders relata/ and send/ where missing, all of them the user's alone
// (0700), and returns its path. Throws FileError naming the folder when it
// cannot be made, or when relata/ or send/ is a symbolic link, not a folder,
// or another user's.
QString CreateSendFolder();

// Removes the send folders whose contents are all older than
// kSendAttachmentsKeptFor, as described above. Never throws: a folder that
// cannot be swept is left for a later start.
void SweepSendCache();

} // namespace relata
