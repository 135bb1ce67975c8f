// Hostile deflate streams: the input is the data of one deflated member (its first byte
// chooses whether a data descriptor is announced), extracted by ExtractMember. Nothing may
// crash or touch memory out of bounds, and a failed member leaves no file.
#include <cstdint>
#include <string>

#include "fuzz/OneMember.h"

namespace {

void Put16(std::string& s, uint32_t v) {
  s.push_back(static_cast<char>(v));
  s.push_back(static_cast<char>(v >> 8));
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const WorkFolder work("vorlek-inflate-fuzz");
  if (size == 0) return 0;
  const bool descriptor = data[0] & 1;
  const std::string stream(reinterpret_cast<const char*>(data) + 1, size - 1);

  std::string member = "PK\x03\x04";
  Put16(member, 20);
  Put16(member, descriptor ? 8 : 0);
  Put16(member, 8);
  Put32(member, 0);
  Put32(member, 0);  // CRC: a stream that decodes fails the check, which is fine here
  Put32(member, descriptor ? 0 : static_cast<uint32_t>(stream.size()));
  Put32(member, 0);
  Put16(member, 1);
  Put16(member, 0);
  member += "m";
  member += stream;
  ExtractOneMember(work, member);
  return 0;
}
