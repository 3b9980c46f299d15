// SPDX-License-Identifier: MIT
// Every header that a program's own files may include: the library's
// public headers, the programs' work and the command line. It must build
// with a program's include path; the private headers must not (see
// CMakeLists.txt).
#include "command_line/command_line.h"
#include "console_io/byte_io.h"
#include "console_io/console.h"
#include "console_io/in_stream.h"
#include "console_io/int_text.h"
#include "console_io/key_wait.h"
#include "console_io/out_stream.h"
#include "console_io/real_io.h"
#include "console_io/utf8.h"
#include "lowval/lowval.h"
#include "midval/midval.h"
#include "partlist/partlist.h"
