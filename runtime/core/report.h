// report.h — what a user sees when something goes wrong.
//
//   ReportFile     one error-log line for a file a command could not find or use
//   FatalError     an error that ends the program: logged, on standard error, exit 1
//   ExitStatus     the status the program ends with (1 after a fatal error, else 0)
//   ReportedSomething  true once a line was reported this run (then the end
//                  of the program names the error log on standard error)
//   SourcePositionText, SourceLineText  where a compiled program is now
//                  (its file table, <tarnex/basic.h>), and that line
#pragma once

#include <string>

namespace __TARNEX__ {

// The reasons of a name that resolves to no file.
constexpr const char* kNotFoundInData = "not found on disk or in the data archive";
constexpr const char* kNotFoundInMedia = "not found on disk or in the media archive";

// Appends "COMMAND "FILE": REASON" to the error log, once per such line in a
// run, so that a command called every frame does not flood the log.
void ReportFile(const char* command, const char* file, const std::string& reason);

// Records the error number, appends the line to the error log, prints it on
// standard error and ends the program with status 1. Where a compiled program
// has a source position (SourcePositionText), both say
// "main.tbas:62: error 9: LINE" instead of "Tarnex: LINE", and standard
// error also gets the source line as written when it can be read.
[[noreturn]] void FatalError(double code, const std::string& line);

// "FILE:LINE" of the statement a compiled program runs now: its file table's
// name of __g_debugfile and __g_debugline; "" without a table or a line.
std::string SourcePositionText();
// That line's text as written (no line end); false when it cannot be read.
bool SourceLineText(std::string* line);

int ExitStatus();
bool ReportedSomething();

}  // namespace __TARNEX__
