/* SPDX-License-Identifier: MIT */
/* Runs a program and reports its peak memory: peak_rss PROGRAM [ARG...]
 * runs PROGRAM with the standard streams it was given, then writes the
 * child's ru_maxrss in KiB and a line feed on standard error, and ends with
 * the child's exit status (128 + the signal if a signal ended it).
 *
 * lowval_bench.py cannot ask wait4 itself: Python starts programs with
 * posix_spawn, which shares the interpreter's memory until the exec, and
 * Linux carries the high-water mark of that memory into the program's
 * ru_maxrss. Started from a fork of this small static process, the program
 * inherits almost nothing, so the figure is its own. */

#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char **argv) {
    pid_t pid;
    int status;
    struct rusage usage;
    if (argc < 2) {
        fputs("usage: peak_rss PROGRAM [ARG...]\n", stderr);
        return 2;
    }
    pid = fork();
    if (pid < 0) {
        perror("peak_rss: fork");
        return 2;
    }
    if (pid == 0) {
        execv(argv[1], argv + 1);
        perror("peak_rss: exec");
        _exit(127);
    }
    if (wait4(pid, &status, 0, &usage) != pid) {
        perror("peak_rss: wait4");
        return 2;
    }
    fprintf(stderr, "%ld\n", usage.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
