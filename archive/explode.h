// The parts of the implode decoder (method 6) below ExplodeMember, for its tests: the reader
// of a tree's bit-length list and the decoding loop in its four variants. Internal to the
// archive reader; they work on the shared extraction state (unzip_state.h).
#pragma once

#include <cstdint>

#include "archive/DecodeTable.h"

namespace archive {

// Reads one bit-length list of count (256 or 64) codes through ReadInputByte into lengths
// (lengths 1 to 16). Returns 0, or ExtractArchiveError when the list does not describe
// exactly count codes; a run that passes count is refused before anything of it is stored.
int ReadImplodeTree(uint16_t* lengths, uint16_t count);

// The decoding loop, from an empty bit buffer up to UncompressedSize bytes of output. The
// tables are first-level tables made by BuildDecodeTable and the widths those it gave back;
// the loop neither builds nor frees them. Named for how a literal is sent (a literal-tree
// code or 8 plain bits) and for the dictionary (8K: 7 low distance bits, 4K: 6).
int ExplodeLiteral8K(const TDecodeEntry* literalTable, const TDecodeEntry* lengthTable,
                     const TDecodeEntry* distanceTable, int literalBits, int lengthBits,
                     int distanceBits);
int ExplodeLiteral4K(const TDecodeEntry* literalTable, const TDecodeEntry* lengthTable,
                     const TDecodeEntry* distanceTable, int literalBits, int lengthBits,
                     int distanceBits);
int ExplodePlain8K(const TDecodeEntry* lengthTable, const TDecodeEntry* distanceTable,
                   int lengthBits, int distanceBits);
int ExplodePlain4K(const TDecodeEntry* lengthTable, const TDecodeEntry* distanceTable,
                   int lengthBits, int distanceBits);

}  // namespace archive
