// Dense renumbering of a reduced graph.
//
// compact() gives the vertices whose adjacency list is not empty the numbers
// 1..k. A vertex with an empty list counts as gone: every deleted vertex, and
// also a remaining vertex without any neighbour left. Holes are filled from
// the top: the highest slot's list moves into the lowest empty slot, so
// vertices that are not moved keep their numbers, and inside every list only
// the entries that held a moved vertex's old number change, in place.
//
// Valid after compact(), for v in 1..k (k = graph.n afterwards):
//  - graph.n == k; adj_len, adj_len_loaded, linear_vertice_map and (when it
//    was sized for the lists) has_repeated have k + 1 entries, adj_begin
//    k + 2 (the last one is adj.size());
//  - N(v) = adj[adj_begin[v] .. + adj_len[v]) in new numbers, symmetric with
//    multiplicity as before; adj_begin is no longer ascending in v; no entry
//    changes its position in adj, so twin stays valid;
//  - vertex_weight[v] and vertex_neighbor_weight[v] are those of the vertex
//    now numbered v; both arrays keep their length, the entries above k are
//    not cleared;
//  - linear_vertice_map[v] is the input vertex number of v, 0 when v is its
//    own input number (a second compact() keeps input numbers).
// That is enough to write the graph out. Everything else still holds old
// numbers and must not be used with the new ones: remaining_vertex,
// solution / best_solution, the construction workspace and the reduction
// work arrays. The search never renumbers; compact() is for writing a
// reduced graph.
#pragma once

// Renumbers the graph store densely, as described above.
void compact();
