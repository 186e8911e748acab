// CRC-32 (the one of zlib, gzip and PNG) of a buffer, and the join of the
// CRCs of two pieces, so that a large buffer is summed in parts side by side.
#pragma once

#include <cstddef>
#include <cstdint>

// The CRC of `bytes` bytes at `data` following a CRC `crc` of what came
// before them (0 to start).
uint32_t crc32_update(uint32_t crc, const void* data, size_t bytes);
// The CRC of A followed by B, from the CRC of A, the CRC of B and B's length.
uint32_t crc32_join(uint32_t crc_a, uint32_t crc_b, uint64_t bytes_b);
