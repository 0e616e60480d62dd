/*
 * Writes a program's files into a fresh folder, runs the compiler there through the shell, then
 * the program it built, with output redirected to files in that folder. Callers check built before
 * they read what the program left under dir.
 */
#include "run_support.h"

#include <filesystem>

#include "support/fixtures.h"
#include "support/platform_compat.h"
#include "support/tempdir.h"

namespace tarnex_test {

ProgramRun BuildAndRun(const SourceFiles& files, bool release) {
    ProgramRun run;
    run.dir = FreshDir();
    for (const auto& [name, text] : files) {
        const std::filesystem::path path = run.dir + name;
        // A name may include folders, as lib/util.tbas does, so the parent must exist before the
        // write.
        std::filesystem::create_directories(path.parent_path());
        WriteFile(path.string(), text);
    }
    const std::string cd = "cd " + tarnex_test::ShellQuote(run.dir) + " && ";
    const std::string build =
        cd + "PKG_CONFIG_PATH=" + tarnex_test::ShellQuote(TARNEX_BUILD_DIR "/lang/pkgconfig") +
        " " + tarnex_test::ShellQuote(TARNEX_BUILD_DIR "/lang/tarnexc") + " build main.tbas" +
        (release ? " --release" : "") + " > build.log 2>&1";
    int status = -1;
    CommandOutput(build, &status);
    run.buildLog = ReadFile(run.dir + "build.log");
    run.built = status == 0;
    // After a failed build, status stays -1 and stdErr empty; buildLog holds the reason.
    if (!run.built) return run;
    std::filesystem::create_directories(run.dir + "tmp");
    CommandOutput(cd + "TARNEX_UNATTENDED=1 TMPDIR=" + tarnex_test::ShellQuote(run.dir + "tmp") +
                      " ./main > run.out 2> run.err < /dev/null",
                  &run.status);
    run.stdErr = ReadFile(run.dir + "run.err");
    return run;
}

// CR LF ends a line rather than separating two: "a\r\n\r\n" gives "a" and "", and an empty file
// gives no lines.
std::vector<std::string> SettingsLines(const std::string& path) {
    const std::string text = ReadFile(path);
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find("\r\n", pos);
        // An unterminated last line is kept too.
        if (end == std::string::npos) {
            lines.push_back(text.substr(pos));
            break;
        }
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

}  // namespace tarnex_test
