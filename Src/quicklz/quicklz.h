#ifndef QV_QUICKLZ_QUICKLZ_H
#define QV_QUICKLZ_QUICKLZ_H

// QuickLZ 1.5 blocks at compression level 1 without a streaming buffer.
//
// A block is a header and its data. Header byte 0 holds the flags: bit 0
// compressed (else stored), bit 1 long header, bits 2-3 the level (1),
// bit 6 always set. The short header (3 bytes) has a 1-byte compressed size
// and a 1-byte decompressed size; the long header (9 bytes) has both as
// little-endian 32-bit numbers. The compressed size counts the whole block.
//
// Compressed data is a sequence of items, each announced by one bit of a
// little-endian 32-bit control word (bit 0 first; 31 items per word, bit 31
// marks the word's end). A 0 bit is a literal byte; a 1 bit a match: 16 bits
// little-endian, hash << 4 | (length - 2) for lengths 3 to 17, or hash << 4
// followed by one length byte. The hash names the last output position
// entered under it in a table of 4,096 positions that compressor and
// decoder keep in step; the hash of position p is v ^ (v >> 12) masked to 12
// bits, v being the three bytes at p. The last 10 bytes of a block are
// literals.

#include <cstddef>
#include <cstdint>

constexpr size_t QLZ_HASH_VALUES = 4096;
// Compressed blocks never grow their input by more than this.
constexpr size_t QLZ_BUFFER_PADDING = 400;

struct qlz_state_compress {
    uint32_t hash[QLZ_HASH_VALUES];
    unsigned char hash_counter[QLZ_HASH_VALUES];
    size_t stream_counter;
};

struct qlz_state_decompress {
    uint32_t hash[QLZ_HASH_VALUES];
    unsigned char hash_counter[QLZ_HASH_VALUES];
    size_t stream_counter;
};

// 9 for a long header, else 3.
size_t qlz_size_header(const char* source);
// The whole block's size as its header gives it.
size_t qlz_size_compressed(const char* source);
// The size of the decoded bytes as the header gives it.
size_t qlz_size_decompressed(const char* source);

// Decodes the block at source into destination, which holds at least
// qlz_size_decompressed(source) bytes; source must hold the
// qlz_size_compressed(source) bytes its header announces. Every read stays
// inside those bytes and every write inside the decompressed size; a match
// must name a position this block has entered before the current one.
// Returns the bytes written: the decompressed size, or 0 for a damaged or
// inconsistent block (the output's content is then unspecified).
size_t qlz_decompress(const char* source, void* destination, qlz_state_decompress* state);

// Compresses size bytes into destination, which holds at least
// size + QLZ_BUFFER_PADDING bytes. Inputs that do not shrink are stored.
// Returns the block's size; 0 for inputs of 4 GB or more.
size_t qlz_compress(const void* source, char* destination, size_t size, qlz_state_compress* state);

#endif
