#pragma once
#include "input/CAACBaseReporter.h"

#include <cstdint>
#include <cstring>

class SyntaxTracer;

// Reads a byte buffer most significant bit first, with the CRC-16 of the ADTS protection.
//
// Reads past the end set the sticky overrun flag and yield 1 bits; peeks past the end yield 0 bits.
// While a CRC region is active, every bit that read_bits/read_bit/skip_bits/align consume is fed
// into the CRC (align feeds zero bits); skip_bits_no_crc and the positioning calls never feed it.
class CBitstreamReader : public CAACBaseReporter {
public:
    struct Position {
        int64_t bit = 0;
    };

    CBitstreamReader() = default;
    CBitstreamReader(const uint8_t* data, int64_t length) { set_buffer(data, length); }

    // 0, or -2 with "Invalid input buffer" for a null pointer or a negative length.
    int set_buffer(const uint8_t* data, int64_t length);

    const uint8_t* buffer() const { return data_; }
    int64_t buffer_length() const { return length_; }

    // --- hot path -------------------------------------------------------------------------------
    // Peeks n (0..32) bits; bits past the end are 0.
    inline uint32_t show_bits(int n) const
    {
        if (n == 0) {
            return 0;
        }
        return static_cast<uint32_t>(peek64() >> (64 - n));
    }

    // n >= 0; any count (the CRC is fed in pieces of 32 bits).
    inline void skip_bits(int n)
    {
        if (crc_active_) {
            crc_feed_skipped(n);
        }
        pos_ += n;
        if (pos_ > bit_length_) {
            overrun_ = true;
        }
    }

    inline uint32_t read_bits(int n)
    {
        if (n == 0) {
            return 0;
        }
        uint32_t value;
        if (!overrun_ && pos_ + n <= bit_length_) {
            value = show_bits(n);
        } else {
            value = read_past_end(n);
        }
        if (crc_active_) {
            crc_feed(value, n);
        }
        pos_ += n;
        return value;
    }

    inline uint32_t read_bit() { return read_bits(1); }

    // May be negative after an overrun.
    int64_t bits_left() const { return bit_length_ - pos_; }
    bool overrun() const { return overrun_; }

    // --- positioning ----------------------------------------------------------------------------
    uint32_t show_bits32() const { return show_bits(32); }
    // n may be negative; never feeds the CRC.
    void skip_bits_no_crc(int64_t n)
    {
        pos_ += n;
        if (pos_ > bit_length_) {
            overrun_ = true;
        }
    }
    void move_to_byte(int64_t byte_offset)
    {
        pos_ = byte_offset * 8;
        if (pos_ > bit_length_) {
            overrun_ = true;
        }
    }
    // Skips to the next byte boundary; the skipped bits enter an active CRC as zero bits.
    void align();
    bool byte_aligned() const { return (pos_ & 7) == 0; }
    int64_t bit_position() const { return pos_; }
    int64_t bytes_remaining() const
    {
        const int64_t left = length_ - (pos_ >> 3);
        return left > 0 ? left : 0;
    }
    int64_t bytes_used() const { return (pos_ + 7) >> 3; }

    Position save() const { return Position{pos_}; }
    void save_internal() { saved_ = save(); }
    // Restoring clears the overrun flag.
    void restore(const Position& position)
    {
        pos_ = position.bit;
        overrun_ = false;
    }
    void restore_internal() { restore(saved_); }

    // --- CRC-16 (generator 0x8005, MSB first, initial 0xFFFF) ------------------------------------
    void crc_reset();
    // Starts a region of limit bits (0 = unlimited).
    void crc_start(int limit_bits);
    void crc_pause() { crc_active_ = false; }
    void crc_resume() { crc_active_ = true; }
    // Pads the active region with zero bits up to its limit and ends it.
    void crc_finish();
    uint16_t crc() const { return crc_; }
    bool crc_active() const { return crc_active_; }

    // CRC-16 of the protection over whole bytes, for tests and callers outside the reader.
    static uint16_t crc16_update(uint16_t crc, uint32_t value, int bits);

    // The tracer the parsers report to while a frame's syntax is traced; null while decoding.
    SyntaxTracer* tracer() const { return tracer_; }
    void set_tracer(SyntaxTracer* tracer) { tracer_ = tracer; }

private:
    inline uint64_t peek64() const
    {
        const int64_t byte = pos_ >> 3;
        uint64_t word;
        if (byte >= 0 && byte + 8 <= length_) {
            std::memcpy(&word, data_ + byte, 8);
            word = __builtin_bswap64(word);
        } else {
            word = peek64_slow(byte);
        }
        return word << (pos_ & 7);
    }

    uint64_t peek64_slow(int64_t byte) const;
    uint32_t read_past_end(int n);
    void crc_feed(uint32_t value, int n);
    void crc_feed_skipped(int n);

    const uint8_t* data_ = nullptr;
    int64_t length_ = 0;
    int64_t bit_length_ = 0;
    int64_t pos_ = 0;
    Position saved_;
    bool overrun_ = false;

    bool crc_active_ = false;
    int crc_limit_ = 0;
    int crc_count_ = 0;
    uint16_t crc_ = 0xFFFF;
    SyntaxTracer* tracer_ = nullptr;
};
