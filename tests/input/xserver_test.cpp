// One real key through the X server: xdotool presses it on the focused game
// window, and KEY sees it after the events are pumped. The test runs its own
// Xvfb so that windows of tests running beside it cannot take the focus.
#if !defined(_WIN32)  // an X server and fork(): there is neither on Windows
#include <errno.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <tarnex/input.h>
#include <unistd.h>

#include <string>

#include "input/dxinput.h"
#include "input_support.h"
#include "platform/platform.h"
#include "support/platform_compat.h"
#include "support/tempdir.h"

using namespace __TARNEX__;

namespace {

bool Installed(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// An Xvfb of the test's own on a free display, made the DISPLAY for its life.
class PrivateXServer {
public:
    PrivateXServer() {
        if (!Installed("Xvfb")) return;
        int fds[2];
        if (pipe(fds) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24",
                   "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // The server writes its display number and then a newline, in two writes.
        std::string number;
        char c;
        while (m_pid > 0 && number.size() < 16) {
            ssize_t n = read(fds[0], &c, 1);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (number.empty()) return;
        if (const char* old = getenv("DISPLAY")) m_oldDisplay = old;
        m_display = ":" + number;
        setenv("DISPLAY", m_display.c_str(), 1);
    }
    ~PrivateXServer() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        if (!m_display.empty()) {
            if (m_oldDisplay.empty())
                unsetenv("DISPLAY");
            else
                setenv("DISPLAY", m_oldDisplay.c_str(), 1);
        }
    }
    bool Running() const { return !m_display.empty(); }

private:
    pid_t m_pid = -1;
    std::string m_display, m_oldDisplay;
};

// Pumps the window's events until KEY (k) reads want, for at most about 5 s.
bool PumpUntilKey(int k, double want) {
    for (int i = 0; i < 500; ++i) {
        plat::PumpEvents();
        if (KEY(k) == want) return true;
        plat::Sleep(10);
    }
    return false;
}

class XServer : public ::testing::Test {
protected:
    void TearDown() override {
        // Before the server goes away.
        delete pDXin;
        pDXin = nullptr;
        input_test::CloseWindow();
    }
    tarnex_test::PrivateTempDir tmp;
    PrivateXServer server;
};

TEST_F(XServer, AKeyPressedThroughTheWindowSystemReadsThroughKey) {
    if (!Installed("xdotool")) GTEST_SKIP() << "no xdotool";
    if (!Installed("Xvfb")) GTEST_SKIP() << "no Xvfb";
    ASSERT_TRUE(server.Running()) << "Xvfb did not start";
    ASSERT_TRUE(input_test::OpenWindow());
    std::string title = "tarnex-input-xdotool-" + std::to_string(getpid());
    plat::SetWindowTitle(title.c_str());
    plat::PumpEvents();
    char window = 0;
    pDXin = new DXInput;
    pDXin->CreateDInput(&window, nullptr, false);

    std::string id = tarnex_test::CommandOutput("xdotool search --sync --name '^" + title +
                                                "$' 2>/dev/null | head -n 1");
    while (!id.empty() && (id.back() == '\n' || id.back() == '\r')) id.pop_back();
    ASSERT_FALSE(id.empty()) << "the window is not on the X server";
    ASSERT_EQ(std::system(("xdotool windowfocus --sync " + id).c_str()), 0);

    EXPECT_EQ(KEY(30), 0);
    ASSERT_EQ(std::system("xdotool keydown a"), 0);
    EXPECT_TRUE(PumpUntilKey(30, 1)) << "A (30) never read as down";
    EXPECT_EQ(KEY(31), 0) << "S stays up";
    ASSERT_EQ(std::system("xdotool keyup a"), 0);
    EXPECT_TRUE(PumpUntilKey(30, 0)) << "A never read as released";
}

}  // namespace
#endif
