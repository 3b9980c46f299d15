#include "midval/midval.h"

int main() { return run_midval(console_io::standard_console()); }
