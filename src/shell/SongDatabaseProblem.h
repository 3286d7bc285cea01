#pragma once
// The reason the start-up's box gives, below the file's name, when the song database cannot be used:
// in the user's words, never SQLite's (its words go to the log).
// Threads: any (no state).

#include <string>

#include "library/SongDatabase.h"

// UTF-8; empty for a database that opened and reads.
std::string SongDatabaseProblemText(const orvo::library::SongDatabaseOpening& opening);
