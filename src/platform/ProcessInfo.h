#pragma once
// Facts about the running process and thread.

#include <cstdint>
#include <string>

namespace zavro::platform {

uint32_t GetCurrentProcessId();
uint32_t GetCurrentThreadId();

// A high-resolution monotonic counter (nanoseconds); its raw value fills the log's tick column.
uint64_t QueryPerformanceCounter();

// Full path of the running executable; empty when it cannot be determined.
std::string ProgramPath();

}  // namespace zavro::platform
