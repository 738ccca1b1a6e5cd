// Joined support system: the supports brought to the seam of the rigid and the free block, the
// joined numbering of the variables, the joined factor and the reduced pairs, loads and gaps.
#include "joined_support.h"

#include "block_cholesky.h"
#include "dense_matrix.h"
#include "free_part_problem.h"

#include <algorithm>

// Merges the block before freeBlock with freeBlock so that the last nsup rows of the first
// coincide with the first nsup rows of the second. With an empty block list only the joined sizes
// are produced. The pointers left in out are borrowed from the caller, except the merged one,
// which out owns.
bool zlJoinBlocks(const std::vector<int>& blockSizes, const std::vector<const zlDenseMatrix*>& blocks,
                  int nsup, int freeBlock, zlJoinedBlocks& out)
{
    const int count = static_cast<int>(blockSizes.size());
    if (freeBlock < 1 || freeBlock >= count || nsup < 0)
        return false;
    const int rb = freeBlock - 1;
    const int sr = blockSizes[rb];
    const int sf = blockSizes[freeBlock];
    if (sr < nsup || sf < nsup)
        return false;
    const bool withMatrices = !blocks.empty();
    if (withMatrices) {
        if (static_cast<int>(blocks.size()) < count)
            return false;
        const zlDenseMatrix* r = blocks[rb];
        const zlDenseMatrix* f = blocks[freeBlock];
        if (!r || !f || r->rows < sr || r->cols < sr || f->rows < sf || f->cols < sf)
            return false;
    }
    out.sizes.clear();
    out.blocks.clear();
    out.merged.reset();
    for (int b = 0; b < count; ++b) {
        if (b == freeBlock)
            continue;
        out.sizes.push_back(b == rb ? sr + sf - nsup : blockSizes[b]);
        if (withMatrices)
            out.blocks.push_back(blocks[b]);
    }
    if (!withMatrices)
        return true;
    const int m = sr + sf - nsup;
    // With sr = 6, sf = 9 and nsup = 2 the merged order is 13 and o is 4, so free rows 0 and 1
    // land on rigid rows 4 and 5.
    const int o = sr - nsup; // the free block's first row in the merged block
    out.merged = std::make_unique<zlDenseMatrix>(m, m);
    zlDenseMatrix& j = *out.merged;
    const zlDenseMatrix& r = *blocks[rb];
    const zlDenseMatrix& f = *blocks[freeBlock];
    for (int k = 0; k < sr; ++k)
        std::copy(r.values.begin() + static_cast<std::ptrdiff_t>(k) * r.cols,
                  r.values.begin() + static_cast<std::ptrdiff_t>(k) * r.cols + sr,
                  j.values.begin() + static_cast<std::ptrdiff_t>(k) * m);
    // The nsup by nsup seam is skipped because the rigid copy has already written it; both blocks
    // must therefore carry the same, already summed seam values.
    for (int k = 0; k < sf; ++k)
        for (int l = k < nsup ? nsup : 0; l < sf; ++l)
            j.at(o + k, o + l) = f.at(k, l);
    // Leaving out freeBlock does not move the entries before it, so rb still indexes the rigid
    // block in the shortened list.
    out.blocks[rb] = out.merged.get();
    return true;
}

int zlFactorJoinedBlocks(const std::vector<int>& blockSizes, const std::vector<const zlDenseMatrix*>& blocks,
                         zlDenseMatrix& packedL, int nsup, int freeBlock)
{
    zlJoinedBlocks joined;
    // The join accepts an empty list as a request for sizes only, so it is refused here before a
    // factorisation without matrices could start.
    if (blocks.empty() || !zlJoinBlocks(blockSizes, blocks, nsup, freeBlock, joined))
        return zlCalcErrorNotPositiveDefinite;
    return zlBlockCholesky(joined.sizes, joined.blocks, packedL);
}

// Needs only the joined sizes, hence the empty block list. If the sizes cannot be joined, x is
// left as it was and no error is reported.
void zlInvertJoinedFactor(const std::vector<int>& blockSizes, const zlDenseMatrix& packedL, zlDenseMatrix& x,
                          int nsup, int freeBlock)
{
    zlJoinedBlocks joined;
    if (zlJoinBlocks(blockSizes, {}, nsup, freeBlock, joined))
        zlInvertFactor(joined.sizes, packedL, x);
}

// ---------------------------------------------------------------- members of the free-part problem

void zlQuadraticProblemFreePart::swapInMap(int block, int variable, int position)
{
    std::vector<int>& map = blockMaps[block];
    const int from = m_positionOf[variable];
    const int other = map[position];
    map[position] = variable;
    map[from] = other;
    m_positionOf[variable] = position;
    m_positionOf[other] = from;
}

void zlQuadraticProblemFreePart::restoreBlocks(const std::vector<zlDenseMatrix>& saved)
{
    // Only values are copied, into the existing matrices; a missing block or one with a different
    // number of values is skipped.
    for (std::size_t b = 0; b < saved.size() && b < blocks.size(); ++b)
        if (blocks[b] && blocks[b]->values.size() == saved[b].values.size())
            blocks[b]->values = saved[b].values;
}

void zlQuadraticProblemFreePart::joinSupportBlocks(const std::vector<zlDenseMatrix>& saved,
                                                   const std::vector<int>& supportSlots)
{
    const int nsup = static_cast<int>(supportSlots.size());
    const int sr = blockSizes[rigidBlock];
    const int sf = blockSizes[freeBlock];
    // Support c goes to rigid position sr - 1 - c and free position nsup - 1 - c, which are the
    // same row once merged. With sr = 6 and nsup = 2, support 0 takes 5 and 1, support 1 takes 4
    // and 0. A variable may occur in only one support, or a later swap would move it away again.
    for (int c = 0; c < nsup; ++c) {
        const std::array<int, 2>& s = supportPairs[supportSlots[c]];
        swapInMap(rigidBlock, s[0], sr - 1 - c);
        swapInMap(freeBlock, s[1], nsup - 1 - c);
    }
    // Reads from saved, which must be in the unpermuted order, since the map entries less the
    // block offset serve as its indices.
    auto permuted = [&](int b) {
        const int m = blockSizes[b];
        const int o = blockOffset(b);
        const std::vector<int>& map = blockMaps[b];
        auto out = std::make_unique<zlDenseMatrix>(m, m);
        for (int k = 0; k < m; ++k)
            for (int l = 0; l < m; ++l)
                out->at(k, l) = saved[b].at(map[k] - o, map[l] - o);
        return out;
    };
    std::unique_ptr<zlDenseMatrix> r = permuted(rigidBlock);
    std::unique_ptr<zlDenseMatrix> f = permuted(freeBlock);
    // A joined variable stands for both of its sides, so its stiffness is the sum of the two
    // seams. The sum goes into both blocks and both triangles, as the merge reads the seam from
    // the rigid block alone.
    for (int k = 0; k < nsup; ++k)
        for (int l = k; l < nsup; ++l) {
            const double s = r->at(sr - 1 - k, sr - 1 - l) + f->at(nsup - 1 - k, nsup - 1 - l);
            r->at(sr - 1 - k, sr - 1 - l) = s;
            r->at(sr - 1 - l, sr - 1 - k) = s;
            f->at(nsup - 1 - k, nsup - 1 - l) = s;
            f->at(nsup - 1 - l, nsup - 1 - k) = s;
        }
    blocks[rigidBlock] = std::move(r);
    blocks[freeBlock] = std::move(f);
    m_joined = nsup;
    (void)sf;
}

// Blocks after the rigid one move up by m_joined, which gives both sides of a support one number.
// With a rigid block of 6 at offset 0 and two supports, support 0 gets 0 + 5 on the rigid side and
// 6 + 1 - 2 = 5 on the free side.
int zlQuadraticProblemFreePart::reducedPosition(int variable) const
{
    const int b = blockOf(variable);
    if (b < 0 || variable >= static_cast<int>(m_positionOf.size()))
        return -1;
    const int shift = b > rigidBlock ? m_joined : 0;
    return blockOffset(b) + m_positionOf[variable] - shift;
}

int zlQuadraticProblemFreePart::factorReduced()
{
    const int n = std::max(reducedSize, 0);
    writeKeptCurrent();
    dropPendingFactors();
    // Fresh zeros of the reduced order: the factorisation writes only the joined blocks.
    factors.clear();
    factors.makeRoom(n);
    zlDenseMatrix& r = *factors.packedToForm();
    std::vector<const zlDenseMatrix*> current;
    for (const std::unique_ptr<zlDenseMatrix>& b : blocks)
        current.push_back(b.get());
    const int code = zlFactorJoinedBlocks(blockSizes, current, r, m_joined, freeBlock);
    // The inverse is built from the factor just written, so it is formed only after a successful
    // factorisation.
    if (code == zlStatusOk)
        zlInvertJoinedFactor(blockSizes, r, *factors.inverseToForm(), m_joined, freeBlock);
    return code;
}

bool zlQuadraticProblemFreePart::isSupportConstraint(int c, const std::vector<int>& slots) const
{
    const int a = pairs[c].first;
    const int b = pairs[c].second;
    for (int slot : slots) {
        const std::array<int, 2>& s = supportPairs[slot];
        if ((a == s[0] && b == s[1]) || (a == s[1] && b == s[0]))
            return true;
    }
    return false;
}

int zlQuadraticProblemFreePart::buildReducedSystem(const std::vector<int>& supportSlots)
{
    const int code = factorReduced();
    const int count = std::min({cnum, static_cast<int>(pairs.size()), static_cast<int>(movedGaps.size())});
    reducedPairs.clear();
    reducedGaps.clear();
    for (int c = 0; c < count; ++c) {
        // Both ends of such a pair share one reduced position, so its row would be x_p - x_p,
        // which is zero whatever the solution.
        if (isSupportConstraint(c, supportSlots))
            continue;
        reducedPairs.emplace_back(reducedPosition(pairs[c].first), reducedPosition(pairs[c].second));
        reducedGaps.push_back(movedGaps[c]);
    }
    reducedConstraintCount = static_cast<int>(reducedPairs.size());
    reducedLoads.assign(std::max(reducedSize, 0), 0.0);
    const int loads = std::min(size, static_cast<int>(linearTerm.size()));
    for (int u = 0; u < loads; ++u) {
        const int p = reducedPosition(u);
        // Loads are added, not assigned, because the two variables of a support meet here: loads
        // of 3 and -1 give 2. Variables without a reduced position are passed over.
        if (p >= 0 && p < reducedSize)
            reducedLoads[p] += linearTerm[u];
    }
    lastReducedSize = reducedSize;
    return code;
}
