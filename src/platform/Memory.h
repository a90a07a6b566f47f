#pragma once
// How the process's heap behaves, set once at start-up before any thread runs.
namespace Memory {

// A folder of 200,000 items holds lists of 20 MB each and tens of megabytes of small strings
// made on pool threads. glibc's defaults keep both once freed: a freed large list raises the
// size below which lists come from the heap (and stay there), and every pool thread gets a
// heap of its own, each keeping its own peak. Large lists are given back when freed and the
// threads share two heaps, so what one frees another reuses.
void tune();

}  // namespace Memory
