// Which form of a search to run: the indexed form, or the literal scan it must agree with
// (kept for tests and benchmarks).
#pragma once

enum zlSearchForm { zlSEARCH_INDEXED = 0, zlSEARCH_LITERAL = 1 };
