// The graph in the solver's format, formatted by several threads and
// written in order by one: "p edge N M", the vertex lines 1..N, then the
// edges in the order the stream gives them, "e U V" with U < V. A window of
// pieces formatted ahead bounds the memory, whatever the graph's size.
#pragma once

#include "edge_stream.hpp"
#include "io/output_file.h"

namespace mwcgen {

struct Text_options {
    unsigned threads = 1;
    bool unit_weights = false;
};

// False once a write has failed (out's commit tells the reason).
bool write_text(const Edge_stream& edges, const Text_options& options, Output_file& out);

}  // namespace mwcgen
