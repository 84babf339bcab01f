/*
 * Implements the out-of-line parts of the bit reader: buffer setup, the slow peek and past-end
 * read used near the buffer's end, byte alignment, and the CRC-16 region. The inline read and skip
 * paths call crc_feed or crc_feed_skipped while a region is active. crc_reset and crc_start must
 * therefore come before the protected bits are read, and crc_finish after them. crc_limit_ caps
 * how many fed bits change the CRC, while crc_count_ keeps counting beyond it.
 */
#include "input/CBitstreamReader.h"

// A zero length is accepted, but the pointer must still be non-null.
int CBitstreamReader::set_buffer(const uint8_t* data, int64_t length)
{
    if (data == nullptr || length < 0) {
        report_error("Invalid input buffer");
        return MELIORA_ERR_NO_INPUT;
    }
    data_ = data;
    length_ = length;
    // Every read and skip compares the position with bit_length_, so it is derived once here;
    // position and overrun start fresh for each buffer.
    bit_length_ = length * 8;
    pos_ = 0;
    overrun_ = false;
    return MELIORA_OK;
}

uint64_t CBitstreamReader::peek64_slow(int64_t byte) const
{
    // Reached only when fewer than 8 bytes lie between byte and the end, so the copy takes at most
    // 7 bytes; e.g. length 10 and byte 5 copy 5 bytes and leave the last 3 zero.
    if (byte >= 0 && byte < length_) {
        // The last bytes of the buffer, zeros after them: every unit decoded from a buffer of its
        // own ends here.
        uint8_t tail[8] = {};
        std::memcpy(tail, data_ + byte, static_cast<size_t>(length_ - byte));
        uint64_t word;
        std::memcpy(&word, tail, sizeof word);
        return __builtin_bswap64(word);
    }
    // A negative byte offset or one at or past the end: each byte outside the buffer reads as 0.
    uint64_t word = 0;
    for (int i = 0; i < 8; ++i) {
        const int64_t at = byte + i;
        const uint8_t value = (at >= 0 && at < length_) ? data_[at] : 0;
        word = (word << 8) | value;
    }
    return word;
}

uint32_t CBitstreamReader::read_past_end(int n)
{
    // n = 32 is handled apart because shifting 1u by 32 is undefined.
    const uint32_t ones = n == 32 ? 0xFFFFFFFFu : ((1u << n) - 1);
    // Once overrun, every bit read is a 1 bit, also those still inside the buffer.
    if (overrun_) {
        return ones;
    }
    // Only the first read that crosses the end returns the real bits still in the buffer, padded
    // with 1s; e.g. 2 bits left and n = 5 give the 2 data bits then 111.
    overrun_ = true;
    uint32_t value = 0;
    for (int i = 0; i < n; ++i) {
        const int64_t bit = pos_ + i;
        uint32_t b = 1;
        if (bit >= 0 && bit < bit_length_) {
            b = (data_[bit >> 3] >> (7 - (bit & 7))) & 1;
        }
        value = (value << 1) | b;
    }
    return value;
}

void CBitstreamReader::align()
{
    // Bits to the next boundary: position 13 gives (8 - 5) & 7 = 3, position 16 gives 0.
    const int rest = static_cast<int>((8 - (pos_ & 7)) & 7);
    if (rest == 0) {
        return;
    }
    if (crc_active_) {
        crc_feed(0, rest);
    }
    pos_ += rest;
    if (pos_ > bit_length_) {
        overrun_ = true;
    }
}

void CBitstreamReader::crc_reset()
{
    crc_ = 0xFFFF;
    crc_limit_ = 0;
    crc_count_ = 0;
}

void CBitstreamReader::crc_start(int limit_bits)
{
    crc_limit_ = limit_bits > 0 ? limit_bits : 0;
    crc_count_ = 0;
    crc_active_ = true;
}

void CBitstreamReader::crc_finish()
{
    if (!crc_active_) {
        return;
    }
    // Example: limit 100 with 70 bits fed adds 30 zero bits; an unlimited region (limit 0) gets
    // none.
    while (crc_limit_ > 0 && crc_count_ < crc_limit_) {
        const int n = crc_limit_ - crc_count_ > 32 ? 32 : crc_limit_ - crc_count_;
        crc_feed(0, n);
    }
    crc_active_ = false;
}

uint16_t CBitstreamReader::crc16_update(uint16_t crc, uint32_t value, int bits)
{
    for (int i = bits - 1; i >= 0; --i) {
        // Compares the CRC's top bit with each input bit from bit bits-1 down to bit 0 and XORs in
        // the generator when they differ.
        const bool top = ((crc >> 15) ^ (value >> i)) & 1;
        crc = static_cast<uint16_t>(crc << 1);
        if (top) {
            crc ^= 0x8005;
        }
    }
    return crc;
}

void CBitstreamReader::crc_feed(uint32_t value, int n)
{
    if (crc_limit_ > 0) {
        // Example: limit 16, 10 counted, 8 bits fed: room is 6, so value >> 2 updates the CRC with
        // 6 bits and the count becomes 18.
        const int room = crc_limit_ - crc_count_;
        if (room <= 0) {
            // Bits past the limit are only counted, which lets crc_finish see the region is full.
            crc_count_ += n;
            return;
        }
        if (n > room) {
            // Only the leading bits up to the limit count.
            crc_ = crc16_update(crc_, value >> (n - room), room);
            crc_count_ += n;
            return;
        }
    }
    crc_ = crc16_update(crc_, value, n);
    crc_count_ += n;
}

void CBitstreamReader::crc_feed_skipped(int n)
{
    // Peeks the bits about to be skipped in 32-bit pieces, with bits past the end as 0. pos_ is
    // set directly rather than through restore(), so the overrun flag survives. The caller
    // advances pos_ afterwards.
    Position start = save();
    int64_t at = pos_;
    while (n > 0) {
        const int piece = n > 32 ? 32 : n;
        pos_ = at;
        crc_feed(show_bits(piece), piece);
        at += piece;
        n -= piece;
    }
    pos_ = start.bit;
}
