// The spinning flags and barrier between the threads of one parallel region: every wait ends and
// sees the writes made before the raise or the barrier, on fewer and on more threads than there
// are processors, across rounds, and after the waiters have gone to sleep.
#include "solvers/thread_count_scope.h"
#include "solvers/thread_handover.h"

#include <gtest/gtest.h>

#include <omp.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

TEST(ThreadHandover, BarrierPhasesSeeEveryThreadsWrites)
{
    for (int threads : {1, 2, 5, 16}) {
        SCOPED_TRACE(threads);
        zlThreadCountScope scope(threads);
        zlSpinBarrier barrier;
        std::vector<long long> slots(threads, -1);
        std::atomic<int> wrong{0};
        std::atomic<int> team{0};
        const int phases = 300;
#pragma omp parallel num_threads(threads)
        {
            const int t = omp_get_thread_num();
#pragma omp single
            {
                team = omp_get_num_threads();
                barrier.reset(team);
            }
            for (int phase = 0; phase < phases; ++phase) {
                // Now and then the last thread comes late, long enough for the others to go to
                // sleep and have to be woken.
                if (phase % 100 == 99 && t == team - 1)
                    std::this_thread::sleep_for(std::chrono::milliseconds(4));
                slots[t] = static_cast<long long>(phase) * team + t;
                barrier.wait();
                // Every slot holds this phase's value: sum = phase T^2 + T (T - 1) / 2.
                long long sum = 0;
                const long long tt = team;
                for (int u = 0; u < tt; ++u)
                    sum += slots[u];
                if (sum != phase * tt * tt + tt * (tt - 1) / 2)
                    ++wrong;
                barrier.wait();
            }
        }
        ASSERT_EQ(team.load(), threads);
        EXPECT_EQ(wrong.load(), 0);
    }
}

TEST(ThreadHandover, FlagsHandAChainOverInOrder)
{
    // Piece i, taken by whichever thread gets free first, waits for piece i - 1 and writes one
    // more than it wrote; the flags are reused over rounds without being cleared.
    const int pieces = 400;
    zlProgressFlags done;
    done.resize(pieces);
    std::vector<int> value(pieces);
    for (int threads : {1, 3, 8, 16}) {
        SCOPED_TRACE(threads);
        zlThreadCountScope scope(threads);
        for (int round = 1; round <= 5; ++round) {
            done.newRound();
            std::atomic<int> next{0};
#pragma omp parallel num_threads(threads)
            {
                for (int i = next.fetch_add(1); i < pieces; i = next.fetch_add(1)) {
                    int before = round * 1000;
                    if (i > 0) {
                        done.waitFor(i - 1);
                        before = value[i - 1];
                    }
                    // Now and then a piece takes long enough for its waiters to go to sleep.
                    if (i % 100 == 50)
                        std::this_thread::sleep_for(std::chrono::milliseconds(4));
                    value[i] = before + 1;
                    done.raise(i);
                }
            }
            EXPECT_TRUE(done.isRaised(pieces - 1));
            EXPECT_EQ(value[pieces - 1], round * 1000 + pieces) << round;
        }
    }
}
