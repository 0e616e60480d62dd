// INPUT, one key per frame: a child process runs the editor on a real window
// with an input script (the keys of each frame) and reports what it returned.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <tarnex/input.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "gfx2d/opengliridel.h"
#include "input/dxinput.h"
#include "input_support.h"
#include "platform/platform.h"
#include "support/platform_compat.h"
#include "support/tempdir.h"

using namespace __TARNEX__;

namespace {

class InputLine : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");  // the child reads the script
        if (!getenv("DISPLAY")) GTEST_SKIP() << "no display";
    }
    void TearDown() override { unsetenv("TARNEX_SCRIPT"); }
    // The child's set-up: the window (which starts the script), the renderer
    // and the keyboard.
    static void StartChild() {
        if (!input_test::OpenWindow()) std::exit(3);
        static char window;
        Iridel.Init(&window, 320, 240, 0, 30);
        pDXin = new DXInput;
        pDXin->CreateDInput(&window, nullptr, false);
    }
    void UseScript(const std::string& text) {
        std::string path = tmp.path() + "keys.txt";
        std::ofstream(path) << text;
        setenv("TARNEX_SCRIPT", path.c_str(), 1);
    }
    tarnex_test::PrivateTempDir tmp;
};

TEST_F(InputLine, BackspaceAndALetterEditTheText) {
    UseScript(
        "3 keydown Backspace\n4 keyup Backspace\n"
        "5 keydown C\n6 keyup C\n"
        "7 keydown Return\n");
    EXPECT_EXIT(
        {
            StartChild();
            WyStr text("ab");
            INPUT(text, 10, 10);
            std::fprintf(stderr, "INPUT gave [%s]\n", text.c_str());
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "INPUT gave \\[ac\\]");
}

TEST_F(InputLine, TheNumberFormStartsEmptyAndConverts) {
    UseScript(
        "3 keydown 1\n4 keyup 1\n5 keydown Keypad 2\n6 keyup Keypad 2\n"
        "7 keydown .\n8 keyup .\n9 keydown 5\n"
        "30 keyup 5\n"  // held for many frames: typed once
        "31 keydown Keypad Enter\n");
    EXPECT_EXIT(
        {
            StartChild();
            double number = 99;
            INPUT(number, 10, 10);
            std::fprintf(stderr, "INPUT gave [%g]\n", number);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "INPUT gave \\[12.5\\]");
}

}  // namespace
