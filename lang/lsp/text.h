// text.h — what the language server needs of URIs and positions.
//
//   UriToPath, PathToUri   file: URIs and paths (percent-escapes both ways)
//   Utf16Column            a byte column of a line as UTF-16 code units (LSP's unit)
//   ByteColumn             the reverse, clamped to the line
//   Utf8Length             the length of a valid UTF-8 sequence
//   LineOf                 line n (from 0) of a text, without its line end
//   IsNameChar             a letter, digit or '_'
#pragma once

#include <string>
#include <string_view>

namespace tbas::lsp {

// The path of a file: URI; a URI of another scheme is returned as it is.
std::string UriToPath(std::string_view uri);
std::string PathToUri(std::string_view path);

// The length of the valid UTF-8 sequence at s[i] (i inside s), 0 when none
// starts there (a stray byte, an overlong form, a surrogate, past U+10FFFF).
std::size_t Utf8Length(std::string_view s, std::size_t i);

// The UTF-16 length of the first `bytes` bytes of line (bytes past its end
// count one each; a byte that is not UTF-8 counts one).
int Utf16Column(std::string_view line, int bytes);
// The byte offset in line of UTF-16 column `units`, at most the line's length.
int ByteColumn(std::string_view line, int units);

// Line n (from 0) of text without its line end ("\n" or "\r\n"); empty past the end.
std::string_view LineOf(std::string_view text, int n);
int LineCount(std::string_view text);

inline bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
inline bool IsNameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string Fold(std::string_view name);  // lower case
// Whether two names are the same, letters in either case.
bool SameName(std::string_view a, std::string_view b);

}  // namespace tbas::lsp
