#pragma once

// Keeps the program's memory, which holds a code or a card number while it is in use, away from the
// user's other processes and out of core files. Run first thing in main(), and only there: the
// library the tests link leaves their processes as they are (the memory test reads its own memory).
//
// Linux: the process is made not dumpable, so no core file is written and no other process of the
// user may attach to it or read /proc/PID/mem (root and CAP_SYS_PTRACE aside); the core file limit
// is 0, soft and hard. Other Unix systems: the core file limit.
// Windows: the process's DACL grants its user only waiting for it, asking its name and times and
// ending it (SYNCHRONIZE, PROCESS_QUERY_LIMITED_INFORMATION, PROCESS_TERMINATE: what a second start
// and the task manager need), and its owner only reading that DACL (an OWNER RIGHTS entry, which
// takes away the owner's implicit right to rewrite it). No memory read or write, no thread started
// in it, no handle taken from it. An administrator holding the debug privilege passes regardless.
//
// Returns false when a step failed; the program runs all the same.
bool durcirLeProcessus();
