// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

#include "util/outcome.h"

// Rewrites an existing file of another program's in place, for a file that
// must keep its inode (a program may hold it open, or it may be a bind of a
// file onto another root), so it cannot be replaced by a rename. Only the
// bytes from the first one that differs are written, in one write; a shorter
// text is followed by empty lines up to the old length before the file is
// cut to it, so that a start killed between its steps leaves the old text or
// the new (perhaps with empty lines after it), never a line half old and
// half new.
//
// The file must be a regular file of the caller's with one name, writable by
// nobody else; a link is never followed. Afterwards `path` holds exactly
// `content`, flushed to the disk. The whole new text is first written as a
// copy in `copies` (rewriteCopyPath: a folder of the caller's own, as the
// file's folder may not be writable), flushed, and removed once the file
// holds it: a start killed while the file was half rewritten finds it there
// and finishes the rewrite from it (finishRewrite), so that after any
// interruption, a write torn half-way included, the next start reads the
// old text or the new, never a mix. Where `copies` is on a read-only file
// system, nothing can be kept and the file is rewritten without a copy. A
// full disk refuses the copy, or the room a longer text needs, before
// anything of the file has changed; a write refused half-way puts the old
// text back. Reports why it could not.
Outcome rewriteInPlace(const std::string& path, const std::string& content,
                       const std::string& copies);

// Where the whole new text of `path` waits in `copies` while `path` is
// rewritten in place: a hidden name made from its name.
std::string rewriteCopyPath(const std::string& path, const std::string& copies);

// What a start does with the copy an interrupted rewrite left.
enum class RewriteRecovery {
  nothing,   // no copy is there: no rewrite was interrupted
  leave,     // what is there is no copy of the caller's (a link, another account's): untouched
  discard,   // the file already holds the copy's text, or is gone: the copy is removed
  complete,  // the file holds something else: the rewrite is finished from the copy
};

// The copy of a file's new text as finishRewrite finds it.
struct RewriteCopy {
  bool present = false;
  bool callers = false;  // a regular file of the caller's alone, with one name
  std::string text;
};

// What to do with `copy`, given the file's present text (nothing when the
// file cannot be read, or is no longer a file of the caller's alone).
RewriteRecovery rewriteRecovery(const RewriteCopy& copy, const std::optional<std::string>& file);

// What finishRewrite did, and why it failed where it did.
struct FinishedRewrite {
  RewriteRecovery recovery = RewriteRecovery::nothing;
  Outcome outcome;
};

// Finishes a rewrite of `path` that a killed start left unfinished, from its
// copy in `copies`, or removes the copy where the file is already whole.
FinishedRewrite finishRewrite(const std::string& path, const std::string& copies);
