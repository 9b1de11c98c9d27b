#pragma once
// The product package is one executable file: this program, then the payload (a gzip-compressed
// tar archive), then a fixed-size trailer that says where the payload lies and what its SHA-256
// digest is. The program finds its payload by reading its own file backwards from the end, so
// the package can be renamed, moved or started through a path with blanks.
//
// Payload layout:
//   package.ini      what is installed: product id, name, version, codes (PackageInfo.h)
//   files/...        the product's files, installed below INSTALLDIR
//   system/...       the service's systemd unit and D-Bus policy

#include <array>
#include <cstdint>
#include <string>

namespace zavro::product {

inline constexpr char kTrailerMagic[16] = {'Z', 'A', 'V', 'R', 'O', '-', 'P', 'A',
                                           'Y', 'L', 'O', 'A', 'D', '-', '1', '\n'};
inline constexpr size_t kTrailerSize = 16 + 8 + 8 + 32;

struct PayloadLocation {
    uint64_t offset = 0;  // the first byte of the payload, also the size of the program part
    uint64_t size = 0;
    std::array<uint8_t, 32> sha256{};
};

// Encodes and decodes the trailer (little-endian numbers).
std::string EncodeTrailer(const PayloadLocation& location);
bool DecodeTrailer(const std::string& bytes, PayloadLocation& location);

enum class PayloadState { Present, Absent, Damaged };

// Finds the payload of a package file. Absent: the file is the bare program (an uninstaller
// copy, or the build's stub); Damaged: a trailer whose numbers do not fit the file, or a payload
// whose digest differs (a truncated or altered download). error tells what is wrong.
PayloadState LocatePayload(const std::string& packagePath, PayloadLocation& location, std::string& error);

// The SHA-256 digest of bytes [offset, offset + size) of a file; false when it cannot be read.
bool DigestFileRange(int fd, uint64_t offset, uint64_t size, std::array<uint8_t, 32>& digest);

}  // namespace zavro::product
