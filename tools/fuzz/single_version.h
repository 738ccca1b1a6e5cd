// Included first in every file of the fuzz build: clang 14 emits the resolvers of target_clones
// functions so that static libraries clash (or lose them), so that build keeps the default
// version of each such kernel.
#pragma once
#define target_clones(...) __used__
