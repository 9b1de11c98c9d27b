#pragma once
// Ends tqamd at once, as a crashing service would, once what it has sent so far has reached the
// bus (for the faults that exit in the middle of a scan or a merge).

[[noreturn]] void ExitAfterSending();
