// Buffered output with hand-written decimal formatting.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace mwcgen {

// Collects text, characters and decimal numbers in a 4 MiB buffer and passes them to a C stream in
// large blocks. Each append first asks room for space, which writes out the buffer when the new
// bytes would not fit. A failed write sets ok_ to false for good: later output is dropped without
// an error at the call, and flush reports it. There is no destructor to write the rest, so flush
// must be called at the end; the stream is not closed here.
class Writer {
public:
    explicit Writer(std::FILE* f) : f_(f), buf_(kSize) {}
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void text(const char* s) {
        const std::size_t n = std::strlen(s);
        room(n);
        std::memcpy(&buf_[len_], s, n);
        len_ += n;
    }
    void ch(char c) {
        room(1);
        buf_[len_++] = c;
    }
    void num(std::uint64_t x) {
        // 20 digits hold the largest 64-bit value.
        room(20);
        char tmp[20];
        int i = 20;
        // Takes two digits per division, from the right: 12345 stores 45, then 23, and leaves 1
        // for the single-digit branch.
        while (x >= 100) {
            const unsigned r = static_cast<unsigned>(x % 100);
            x /= 100;
            tmp[--i] = kPairs[2 * r + 1];
            tmp[--i] = kPairs[2 * r];
        }
        if (x >= 10) {
            tmp[--i] = kPairs[2 * x + 1];
            tmp[--i] = kPairs[2 * x];
        } else {
            tmp[--i] = static_cast<char>('0' + x);
        }
        std::memcpy(&buf_[len_], tmp + i, 20 - i);
        len_ += 20 - i;
    }

    // Writes out the buffer; false if any write so far failed.
    bool flush() {
        if (len_ > 0 && ok_ && std::fwrite(buf_.data(), 1, len_, f_) != len_) ok_ = false;
        // Emptied even after a failure, so callers can go on appending.
        len_ = 0;
        if (ok_ && std::fflush(f_) != 0) ok_ = false;
        return ok_;
    }

private:
    static constexpr std::size_t kSize = std::size_t{1} << 22;
    static constexpr const char* kPairs =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";

    void room(std::size_t n) {
        if (len_ + n <= kSize) return;
        if (ok_ && std::fwrite(buf_.data(), 1, len_, f_) != len_) ok_ = false;
        len_ = 0;
    }

    std::FILE* f_;
    std::vector<char> buf_;
    std::size_t len_ = 0;
    bool ok_ = true;
};

}  // namespace mwcgen
