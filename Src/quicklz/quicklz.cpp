/*
 * Packs a buffer into one self-contained block and unpacks it again. A match carries only a hash
 * and a length, so both sides build the same table of earlier positions from the plain bytes as
 * they go. The points at which the compressor and the decoder enter positions must therefore stay
 * identical; a change to one side alone makes matches point at the wrong bytes. Each run clears
 * the table's flags first, so nothing carries over from one block to the next in a reused state.
 */
#include "quicklz/quicklz.h"

#include <cstring>

namespace {

// ReadUpTo32 relies on this as well: a partial copy must fill the low bytes of the number.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "blocks are read with little-endian loads");

// Copies instead of casting the pointer, as items start at any byte and the address may be
// unaligned.
inline uint32_t Read32(const unsigned char* p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

// The bytes that are left, zero-padded: an item near the block's end may
// look ahead further than it reads.
inline uint32_t ReadUpTo32(const unsigned char* p, size_t nLeft)
{
    if (nLeft >= 4) return Read32(p);
    uint32_t v = 0;
    memcpy(&v, p, nLeft);
    return v;
}

inline void Write32(unsigned char* p, uint32_t v) { memcpy(p, &v, 4); }

// Reads three bytes, so a position may be hashed only once the two after it exist. For "abc", v is
// 0x636261 and the result is 0x261 ^ 0x636 = 0x457.
inline uint32_t Hash(const unsigned char* p)
{
    uint32_t v = p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
    return ((v >> 12) ^ v) & (QLZ_HASH_VALUES - 1);
}

// A later position replaces an earlier one under the same hash. The counter serves as a flag for a
// filled slot, which the position cannot show itself because 0 is a valid one.
template <typename State>
inline void Enter(State* state, const unsigned char* pBase, size_t nPos)
{
    uint32_t h = Hash(pBase + nPos);
    state->hash[h] = static_cast<uint32_t>(nPos);
    state->hash_counter[h] = 1;
}

// Literals before the next match bit among the control word's lowest four.
constexpr unsigned char kLiteralRun[16] = {4, 0, 1, 0, 2, 0, 1, 0, 3, 0, 1, 0, 2, 0, 1, 0};

// The end of a block is all literals from here: a position p decodes
// through the fast path while p + kLiteralEnd < size.
constexpr size_t kLiteralEnd = 11;
// The long match form has a single byte for the length.
constexpr size_t kMaxMatch = 255;

}  // namespace

size_t qlz_size_header(const char* source)
{
    return (source[0] & 2) ? 9 : 3;
}

// Reads the header without any check; for the long form the caller must have at least its nine
// bytes in memory.
size_t qlz_size_compressed(const char* source)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(source);
    return (p[0] & 2) ? Read32(p + 1) : p[1];
}

size_t qlz_size_decompressed(const char* source)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(source);
    return (p[0] & 2) ? Read32(p + 5) : p[2];
}

size_t qlz_decompress(const char* source, void* destination, qlz_state_decompress* state)
{
    state->stream_counter = 0;
    const unsigned char* pBlock = reinterpret_cast<const unsigned char*>(source);
    const size_t nHeader = qlz_size_header(source);
    const size_t nBlock = qlz_size_compressed(source);
    const size_t nSize = qlz_size_decompressed(source);
    // Keeps srcEnd from lying before src, on which the later subtractions depend.
    if (nBlock < nHeader) return 0;
    unsigned char* const pOut = static_cast<unsigned char*>(destination);

    if (!(pBlock[0] & 1)) {
        if (nHeader + nSize != nBlock) return 0;
        if (nSize) memcpy(pOut, pBlock + nHeader, nSize);
        return nSize;
    }
    if (nSize == 0) return 0;

    // Only entries this block writes may be named by its matches.
    memset(state->hash_counter, 0, sizeof(state->hash_counter));
    const unsigned char* src = pBlock + nHeader;
    const unsigned char* const srcEnd = pBlock + nBlock;
    size_t nPos = 0;       // output bytes written
    size_t nNextHash = 0;  // positions below it are entered (or inside a match)
    // A control word of 1 holds nothing but its end marker, so this start value forces the first
    // load.
    uint32_t cword = 1;
    for (;;) {
        if (cword == 1) {
            if (srcEnd - src < 4) return 0;
            cword = Read32(src);
            src += 4;
        }
        const size_t nLeft = srcEnd - src;
        const uint32_t fetch = ReadUpTo32(src, nLeft);
        if (cword & 1) {
            cword >>= 1;
            const uint32_t h = (fetch >> 4) & (QLZ_HASH_VALUES - 1);
            size_t nLen;
            // The low four bits hold length - 2 for 3 to 17; zero there means that a third byte
            // holds the length. The bytes 73 45 give 0x4573, which is hash 0x457 and length 5.
            if (fetch & 0xf) {
                // The look-ahead is zero-padded, so only this count shows whether the item's bytes
                // really exist.
                if (nLeft < 2) return 0;
                nLen = (fetch & 0xf) + 2;
                src += 2;
            } else {
                if (nLeft < 3) return 0;
                nLen = (fetch >> 16) & 0xff;
                src += 3;
            }
            // An empty slot would hold a position left from earlier use of the state. The last
            // test keeps the copy inside the output and nPos at most nSize.
            if (!state->hash_counter[h] || nLen < 3 || nLen > nSize - nPos) return 0;
            const size_t nFrom = state->hash[h];  // below nPos: entered earlier
            unsigned char* dst = pOut + nPos;
            if (nPos - nFrom >= nLen) {
                memcpy(dst, pOut + nFrom, nLen);
            } else {
                const unsigned char* m = pOut + nFrom;
                // Source and target overlap here and the copy must go forward byte by byte: at
                // distance 1 and length 5 the one byte before dst is repeated five times.
                for (size_t i = 0; i < nLen; ++i) dst[i] = m[i];
            }
            while (nNextHash <= nPos) Enter(state, pOut, nNextHash++);
            nPos += nLen;
            // Positions inside a match after its first are not entered; CompressCore makes the
            // same jump.
            nNextHash = nPos;
        } else if (nPos + kLiteralEnd < nSize) {
            // Four bytes copied, one to four kept: the output has room, as
            // at least eleven bytes are still to come.
            const unsigned n = kLiteralRun[cword & 0xf];
            if (nLeft >= 4) memcpy(pOut + nPos, src, 4);
            else if (nLeft >= n) memcpy(pOut + nPos, src, n);
            else return 0;
            // Surplus bytes of the four are overwritten by the next item. With low control bits
            // 0100 the run is 2. The end marker is a 1 bit too, so a run stops at it and never
            // reaches into the next word.
            nPos += n;
            src += n;
            cword >>= n;
            while (nNextHash + 3 <= nPos) Enter(state, pOut, nNextHash++);
        } else {
            // All remaining items are literals, so the control bits are only counted, not read.
            // The marker set at bit 31 reaches bit 0 after 31 bytes, when the next control word
            // has to be skipped.
            while (nPos < nSize) {
                if (cword == 1) {
                    if (srcEnd - src < 4) return 0;
                    src += 4;
                    cword = 1u << 31;
                }
                if (src == srcEnd) return 0;
                pOut[nPos++] = *src++;
                cword >>= 1;
            }
            while (nNextHash + 3 <= nSize) Enter(state, pOut, nNextHash++);
            return nSize;
        }
    }
}

namespace {

// The compressed items of in[0, nSize) into pData; 0 when they would not
// be shorter than nSize bytes. Keeps the table exactly as the decoder will.
size_t CompressCore(const unsigned char* in, size_t nSize, unsigned char* pData, qlz_state_compress* state)
{
    memset(state->hash_counter, 0, sizeof(state->hash_counter));
    // The word's place is reserved before its items and filled in later, when their bits are
    // known.
    unsigned char* pCword = pData;
    unsigned char* dst = pData + 4;
    uint32_t cword = 1u << 31;
    size_t src = 0, nNextHash = 0;
    while (src < nSize) {
        if (cword & 1) {
            // After 31 items the start marker has arrived at bit 0. The shift drops it, puts the
            // first item at bit 0 and sets the end marker at bit 31.
            Write32(pCword, (cword >> 1) | (1u << 31));
            pCword = dst;
            dst += 4;
            cword = 1u << 31;
        }
        // Giving up here also bounds how far the output can run past nSize, well within the
        // padding of the destination.
        if (static_cast<size_t>(dst - pData) >= nSize) return 0;
        if (src + kLiteralEnd < nSize) {
            while (nNextHash + 3 <= src) Enter(state, in, nNextHash++);
            const uint32_t h = Hash(in + src);
            // Matches end before the last ten bytes, which stay literal.
            size_t nMax = nSize - 10 - src;
            // With size 100 at position 80 the limit is 10, so the match ends at 90 at the latest.
            if (nMax > kMaxMatch) nMax = kMaxMatch;
            if (state->hash_counter[h] && nMax >= 3) {
                const size_t c = state->hash[h];
                // Different triples can share a hash, so the bytes themselves decide.
                if (in[c] == in[src] && in[c + 1] == in[src + 1] && in[c + 2] == in[src + 2]) {
                    size_t nLen = 3;
                    while (nLen < nMax && in[c + nLen] == in[src + nLen]) ++nLen;
                    while (nNextHash <= src) Enter(state, in, nNextHash++);
                    if (nLen <= 17) {
                        uint32_t v = (h << 4) | static_cast<uint32_t>(nLen - 2);
                        dst[0] = static_cast<unsigned char>(v);
                        dst[1] = static_cast<unsigned char>(v >> 8);
                        dst += 2;
                    } else {
                        // The low four bits stay zero, which tells the decoder to read the length
                        // byte.
                        uint32_t v = h << 4;
                        dst[0] = static_cast<unsigned char>(v);
                        dst[1] = static_cast<unsigned char>(v >> 8);
                        dst[2] = static_cast<unsigned char>(nLen);
                        dst += 3;
                    }
                    cword = (cword >> 1) | (1u << 31);
                    src += nLen;
                    nNextHash = src;
                    continue;
                }
            }
        }
        *dst++ = in[src++];
        cword >>= 1;
    }
    while (!(cword & 1)) cword >>= 1;
    // The last word is rarely full; the loop above shifts until the marker reaches bit 0, so that
    // the first item lands at bit 0 here too.
    Write32(pCword, (cword >> 1) | (1u << 31));
    size_t nOut = dst - pData;
    return nOut < nSize ? nOut : 0;
}

}  // namespace

size_t qlz_compress(const void* source, char* destination, size_t size, qlz_state_compress* state)
{
    state->stream_counter = 0;
    // Keeps the whole block's size within the header's 32 bits.
    if (size > UINT32_MAX - QLZ_BUFFER_PADDING) return 0;
    const unsigned char* in = static_cast<const unsigned char*>(source);
    unsigned char* out = reinterpret_cast<unsigned char*>(destination);
    // Below 216 bytes a stored block has at most 215 + 3 = 218 bytes, which fits the short
    // header's single byte.
    const bool bLong = size >= 216;
    const size_t nHeader = bLong ? 9 : 3;
    size_t nData = size ? CompressCore(in, size, out + nHeader, state) : 0;
    unsigned char flags = 0x40 | (1 << 2) | (bLong ? 2 : 0);
    if (nData) {
        flags |= 1;
    } else {
        // Overwrites whatever CompressCore left behind when it gave up.
        if (size) memcpy(out + nHeader, in, size);
        nData = size;
    }
    const size_t nBlock = nHeader + nData;
    out[0] = flags;
    if (bLong) {
        Write32(out + 1, static_cast<uint32_t>(nBlock));
        Write32(out + 5, static_cast<uint32_t>(size));
    } else {
        out[1] = static_cast<unsigned char>(nBlock);
        out[2] = static_cast<unsigned char>(size);
    }
    return nBlock;
}
