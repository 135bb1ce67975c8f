// The decoders of the compressed methods. Each works on the shared extraction state
// (unzip_state.h), is called with ArchiveFile at the member's data, and returns a result
// code of ExtractMember. The method table of the extraction core (unzip.cpp) lists the ones
// that exist; adding a decoder is adding its file, its declaration here and one table line.
#pragma once

#include <cstdint>

namespace archive {

// Method 0: copies the member's bytes straight from the archive to the output, in blocks
// of up to OutputWindowSize.
int CopyStoredMember();

// Method 1, shrunk (LZW of 9 to 13 bits with partial clearing). Refuses a member whose sizes
// follow in a data descriptor (its end is known only from the compressed size); ends with
// ExtractReadError when the input runs out before that size is read.
int ExpandShrunkMember();

// Method 6, imploded: the trees' lists, then the symbols; MemberFlags bit 1 chooses the 8K
// dictionary, bit 2 a literal tree. Leaves the bits and bytes it read ahead in the bit reader.
int ExplodeMember();

// Method 8, deflated (RFC 1951). Leaves the bits and bytes it read beyond the final block
// in the bit reader, where a data descriptor is read from.
int InflateMember();

// Methods 2 to 5, reduced with factors 1 to 4 (the method less 1). Judges nothing itself:
// whatever the data, the CRC-32 check decides.
int ExpandReducedMember(uint16_t method);

}  // namespace archive
