// Test helpers of the 2D renderer: the shared BMP builder and scratch files
// under the names the 2D tests use.
#pragma once

#include "support/fixtures.h"

namespace gfx2dtest {

using tarnex_test::BmpSpec;
using tarnex_test::BuildBmp;
using tarnex_test::Put16;
using tarnex_test::Put32;
using tarnex_test::ScratchDir;
using tarnex_test::WriteScratch;

}  // namespace gfx2dtest
