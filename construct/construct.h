// Clique construction: builds one clique per try into graph.solution.
#pragma once

// Returns 0 when the candidate set ran empty, -1 when the bound check
// abandoned the clique (graph.solution then holds the clique built so far).
int construct();
