#pragma once
// Encryption of password-protected Paradox tables.
//
// A protected table keeps in its header a 32-bit checksum of the master
// password (see paradox_format.h for where). Its low 16 bits are the key:
// every data block of the .DB file, including the six-byte block header, is
// enciphered in chunks of 256 bytes; chunk c of block b (blocks counted from
// 1) is permuted and masked with three fixed 256-byte tables, the key's two
// bytes, c and b. The .MB file is enciphered in 256-byte chunks over the whole
// file with the key alone. The file header stays in the clear.
//
// A chunk: for x in 0..255, y = (C[x] - d) mod 256,
//   cipher[y] = plain[x] ^ A[(x + a) mod 256] ^ B[(y + b) mod 256] ^ C[(y + c) mod 256]
// with a, b the key bytes, and (c, d) = (chunk, block) for data blocks or
// (a + 1, b + 1) for the memo file.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace lhp::engine::paradox {

// The header checksum of a password (0 for an empty one).
std::uint32_t passwordChecksum(std::string_view password);

// In place; size is a multiple of 256. firstChunk: the number of the first
// chunk of data within its block (for writing part of a block).
void encryptDataBlock(std::uint8_t* data, std::size_t size, std::uint32_t checksum, std::uint32_t blockNumber,
                      unsigned firstChunk = 0);
void decryptDataBlock(std::uint8_t* data, std::size_t size, std::uint32_t checksum, std::uint32_t blockNumber);
void encryptMemoChunks(std::uint8_t* data, std::size_t size, std::uint32_t checksum);
void decryptMemoChunks(std::uint8_t* data, std::size_t size, std::uint32_t checksum);

}  // namespace lhp::engine::paradox
