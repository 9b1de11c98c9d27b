// zavro-load-library: loads one library the way the product's programs do and says how it went.
//   zavro-load-library --name x.dll     beside this program, then the system's search
//   zavro-load-library --file PATH      exactly that file
// Prints "loaded" (exit 0) or "not loaded: <reason>" (exit 1); 2 for bad usage.

#include <cstdio>
#include <string>

#include "platform/DynamicLibrary.h"

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: zavro-load-library --name NAME.dll | --file PATH\n");
        return 2;
    }
    const std::string mode = argv[1];
    zavro::platform::DynamicLibrary library;
    bool loaded = false;
    if (mode == "--name") {
        loaded = library.Load(argv[2]);
    } else if (mode == "--file") {
        loaded = library.LoadFile(argv[2]);
    } else {
        std::fprintf(stderr, "zavro-load-library: unknown mode %s\n", argv[1]);
        return 2;
    }
    if (loaded) {
        std::printf("loaded\n");
        return 0;
    }
    std::printf("not loaded: %s\n", library.Error().c_str());
    return 1;
}
