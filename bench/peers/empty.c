/* SPDX-License-Identifier: MIT */
/* Does nothing: the cost of starting and ending a static C program, against
 * which partlist's start-up is measured. */
int main(void) { return 0; }
