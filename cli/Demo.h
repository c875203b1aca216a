#pragma once
// demo: korvane-cli moderating forumsim, with nothing to set up.

#include "Commands.h"

Command DemoCommand();
