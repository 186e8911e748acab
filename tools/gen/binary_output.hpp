// The binary graph file (docs/binary-format.md), written in bounded memory:
// a 64-byte header, the offsets (n + 1 values u64), the lists (2m values
// u32, then zero padding to 8 bytes), the weights (n values i64).
//
// The lists must be laid out by vertex, so the edges are produced more
// than once (edge_stream.hpp). A first pass counts the degrees, with one
// counter per vertex, and gives the offsets. Then the vertices are cut into
// ranges whose lists fit the buffer the memory allows; for each range a
// pass produces every edge again and places the entries that belong to the
// range, each list is sorted, and the range is written at its offset.
// Sorting makes a list's order independent of the threads that placed its
// entries, so the file depends neither on the thread count nor on the
// memory given. A list too long for the buffer is counted instead, per
// neighbor, over windows of neighbor ids, and written out in order.
//
// Threads write disjoint parts of the file with pwrite; the checksum
// (zlib's crc32 of everything after the header) is computed by parts and
// put together with crc32_combine. Flag bit 0 (sorted lists, no repeats)
// is set when no list holds an entry twice.
#pragma once

#include <cstdint>
#include <string>

#include "edge_stream.hpp"
#include "io/output_file.h"

namespace mwcgen {

struct Binary_options {
    unsigned threads = 1;
    bool unit_weights = false;
    // bytes for the degree counters (4 a vertex) and the lists' buffer
    std::uint64_t memory = std::uint64_t{1700} << 20;
};

// The least memory write_binary accepts for a graph of n vertices.
std::uint64_t least_binary_memory(std::uint64_t n);

// False with `error` set when the graph cannot be written in this layout;
// a failed write is recorded in `out`, whose commit then tells the reason.
bool write_binary(const Edge_stream& edges, const Binary_options& options, Output_file& out, std::string& error);

}  // namespace mwcgen
