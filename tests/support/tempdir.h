// Helpers for tests of paths that end the program.
#pragma once

#include <string>
#include <vector>

namespace tarnex_test {

// A new empty directory of its own under the system's temporary directory,
// ending with '/', for files a test writes; removed when the test program
// ends. Fails the test (fatally) when none can be made.
std::string FreshDir();

// Points TMPDIR at a fresh private directory for the life of the object, so
// that the error log of one test is its own.
class PrivateTempDir {
public:
    PrivateTempDir();
    ~PrivateTempDir();
    const std::string& path() const { return m_path; }  // ends with '/'
    std::string ErrorLogPath() const { return m_path + "ErrorLog.txt"; }

private:
    std::string m_path;
    std::string m_old;
    bool m_hadOld = false;
    bool m_owned = true;  // made by this process (not handed to a death test's child)
};

// What a shell command prints on standard output; its exit code into
// `exitCode` when given (-1 when it did not exit normally or could not start).
std::string CommandOutput(const std::string& command, int* exitCode = nullptr);

// The whole file, or "" when it cannot be read.
std::string ReadFile(const std::string& path);
// The lines of an error log, each checked to end with CR LF (a line without
// it is returned with a "<no CRLF>" mark).
std::vector<std::string> LogLines(const std::string& text);

}  // namespace tarnex_test
