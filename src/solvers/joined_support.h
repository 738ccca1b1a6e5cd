// Factor and inverse factor of a block-diagonal matrix whose free block is joined to the last
// nsup rows of the block before it (the variables the two blocks share).
#pragma once

#include <memory>
#include <vector>

class zlDenseMatrix;

// The blocks of the joined matrix as plain diagonal blocks: the block before the free block and
// the free block become one block of their sizes less nsup. In that block, the shared rows and
// columns hold the entries of the block before the free block (the free block's own entries
// there are not read), the free block's coupling and own entries follow, and the two blocks'
// own variables are not coupled.
struct zlJoinedBlocks {
    std::vector<int> sizes;
    std::vector<const zlDenseMatrix*> blocks;
    std::unique_ptr<zlDenseMatrix> merged;
};

// False when the layout does not fit (no block before the free block, or a block smaller than
// nsup). Without matrices only the sizes are filled.
bool zlJoinBlocks(const std::vector<int>& blockSizes, const std::vector<const zlDenseMatrix*>& blocks,
                  int nsup, int freeBlock, zlJoinedBlocks& out);

// Cholesky factor of the joined matrix into the packed L (order: the sum of the sizes less
// nsup): 0, or 108 when the joined matrix is not positive definite or the layout does not fit.
int zlFactorJoinedBlocks(const std::vector<int>& blockSizes, const std::vector<const zlDenseMatrix*>& blocks,
                         zlDenseMatrix& packedL, int nsup, int freeBlock);

// The inverse of the joined factor, block by block, into the lower triangle of the dense x.
void zlInvertJoinedFactor(const std::vector<int>& blockSizes, const zlDenseMatrix& packedL, zlDenseMatrix& x,
                          int nsup, int freeBlock);
