// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>

namespace tivor::access {

// Text as it came out of the file, in UTF-8.
struct Text {
    std::string utf8;
    int unreadable = 0;  // characters that could not be read, each now U+FFFD
};

// Access 2000 and later keep text as UTF-16LE, or "compressed": after the marker FF FE,
// runs of characters below U+0100 take one byte each, and a 0 byte switches between such
// runs and runs of two-byte characters. Read here rather than through libmdb, which reads
// UTF-16 as UCS-2 and loses every character beyond the Basic Multilingual Plane.
Text DecodeJet4Text(const unsigned char* bytes, std::size_t size);

}  // namespace tivor::access
