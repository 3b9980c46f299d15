#include "lowval/lowval.h"

int main() { return run_lowval(console_io::standard_console()); }
