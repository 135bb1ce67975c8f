// The decoders of the compressed methods. Each works on the shared extraction state
// (unzip_state.h), is called with ArchiveFile at the member's data, and returns a result
// code of ExtractMember. The method table of the extraction core lists the ones that exist.
#pragma once

namespace archive {

}  // namespace archive
