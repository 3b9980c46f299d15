#include "partlist/partlist.h"

int main() { return run_partlist(console_io::standard_console()); }
