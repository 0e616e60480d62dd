// filecmds.h — the pieces behind the file commands.
//
//   GetFile / PutFile     one settings-file line through __g_FastFile (0, 3 or 7)
//   SettingsLine          a command's line number as the settings commands count it
//   szWildMatch           the directory-listing wildcard rule
//   ParseFilterPairs      the requester's "desc|pattern|..." filter text
//   CaseBlindPattern      a glob that matches letters in either case
#pragma once

#include <tarnex/wystr.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace __TARNEX__ {

double GetFile(const char* file, std::int16_t line, WyStr& text);
double PutFile(const char* file, std::int16_t line, const WyStr& text);

// Truncated toward zero, then its low 16 bits as a signed number; values that
// have no integer part (NaN, infinities, beyond 64 bits) give -1.
std::int16_t SettingsLine(double line);

// '*' any run (none too); '?' any one character but '.'; other characters
// match themselves or the same letter in the other case.
bool szWildMatch(const char* pattern, const char* name);

// The filter text cut to 1024 characters, split at '|' into strings, read
// pairwise as (description, pattern) up to the first empty string; a
// description without a pattern is dropped.
std::vector<std::pair<std::string, std::string>> ParseFilterPairs(const char* filter);

// "*.bmp" -> "*.[bB][mM][pP]": the same pattern for a case-sensitive matcher.
std::string CaseBlindPattern(const std::string& pattern);

}  // namespace __TARNEX__
