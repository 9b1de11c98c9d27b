#pragma once
// tqam's help (standard output) and the short usage reminder (standard error).

void PrintHelp();
void PrintUsage();
