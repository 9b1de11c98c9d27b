#pragma once
// quorl's help text and its short usage lines.

// The full help, on standard output (quorl --help).
void PrintHelp();
// The short usage of every command, on standard error.
void PrintUsage();
// The short usage of one command, on standard error.
void PrintCommandUsage(const char* command);
