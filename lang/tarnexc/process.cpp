// process.cpp — starting programs with posix_spawn and waiting for them.
#include "tarnexc/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <thread>

// Starts programs, waits for them and hands back their status and output. Run turns its options
// into spawn actions, reads the pipe to its end and only then reaps the child; a program that
// cannot be started leaves status at -1. The child gets environ as it stands at the call, so
// variables a caller has just set reach it. RunAll spreads tasks over threads that share one
// atomic counter.
extern char** environ;

namespace tarnexc {

namespace {

// posix_spawn has no portable "change directory" action: a directory other
// than ours goes through /bin/sh's cd.
std::vector<std::string> InDirectory(const std::vector<std::string>& argv, const std::string& dir) {
    // The directory becomes $0 and the program with its arguments $1 onwards, so the shell does
    // not parse them as script text: an argument "a b.c" stays one word. exec puts the program in
    // the shell's place, so Run sees the program's own exit status. After a failed cd the program
    // is not started.
    std::vector<std::string> sh{"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", dir};
    sh.insert(sh.end(), argv.begin(), argv.end());
    return sh;
}

}  // namespace

ProcessResult Run(const std::vector<std::string>& argvIn, const ProcessOptions& options) {
    ProcessResult result;
    if (argvIn.empty()) return result;
    std::vector<std::string> argv =
        options.directory.empty() ? argvIn : InDirectory(argvIn, options.directory);
    // With a directory set, argv[0] is /bin/sh, so this looks up the shell, and the shell looks up
    // the program itself.
    std::string program = FindProgram(argv[0]);
    if (program.empty()) return result;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int pipeFds[2] = {-1, -1};
    bool capturing = options.capture || options.captureStdoutOnly;
    if (!options.outputFile.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, options.outputFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    } else if (capturing) {
        if (pipe(pipeFds) != 0) {
            posix_spawn_file_actions_destroy(&actions);
            return result;
        }
        // Spawn actions run in the order they are added: the write end has to be copied to 1 and 2
        // before the child closes it.
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        if (options.capture) posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    }
    if (!options.outputFile.empty() || capturing)
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);

    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Our copy of the write end must go before the loop below, or read would never report the end
    // of the output.
    if (pipeFds[1] >= 0) close(pipeFds[1]);
    if (rc != 0) {
        if (pipeFds[0] >= 0) close(pipeFds[0]);
        return result;
    }
    // The output is drained before waitpid, because a child blocked on a full pipe would never
    // exit.
    if (pipeFds[0] >= 0) {
        char buffer[4096];
        for (;;) {
            ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            result.output.append(buffer, static_cast<std::size_t>(n));
        }
        close(pipeFds[0]);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return result;
    }
    // A child killed by signal 9 gives 128 + 9 = 137, the way a shell reports it.
    if (WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.status = 128 + WTERMSIG(status);
    return result;
}

void RunAll(std::vector<std::function<void()>> tasks, unsigned jobs) {
    if (jobs < 1) jobs = 1;
    if (jobs > tasks.size()) jobs = static_cast<unsigned>(tasks.size());
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        // The atomic increment gives each index to one worker, so no task runs twice.
        for (std::size_t i; (i = next++) < tasks.size();) tasks[i]();
    };
    std::vector<std::thread> threads;
    // The calling thread is a worker too: jobs = 4 starts three threads. Without tasks jobs drops
    // to 0, no thread starts and worker returns at once.
    for (unsigned j = 1; j < jobs; ++j) threads.emplace_back(worker);
    worker();
    for (auto& t : threads) t.join();
}

std::string FindProgram(const std::string& name) {
    if (name.empty()) return "";
    auto runnable = [](const std::string& path) {
        struct stat st;
        return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
               access(path.c_str(), X_OK) == 0;
    };
    if (name.find('/') != std::string::npos) return runnable(name) ? name : "";
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    // The <= lets a trailing colon count as an empty entry, which means the current directory:
    // "/bin:" tries /bin, then start = 5 equals the size and "." is tried.
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (dir.empty()) dir = ".";
        std::string candidate = dir + "/" + name;
        if (runnable(candidate)) return candidate;
        start = end + 1;
    }
    return "";
}

std::vector<std::string> SplitWords(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        // Runs of blanks make no empty words, and quotes have no special meaning.
        if (c == ' ' || c == '\t' || c == '\n') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

}  // namespace tarnexc
