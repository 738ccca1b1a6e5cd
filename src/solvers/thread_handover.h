// Hand-overs between the threads of one parallel region: flags that a thread raises when a piece
// of work is done and that others wait on, and a barrier, both spinning briefly, then yielding,
// then sleeping until woken.
#pragma once

#include <atomic>
#include <memory>

// Waits between the threads of one parallel region that cost about a cache-line transfer while
// the threads are running. A waiting thread spins a short while, then yields the processor on
// every look for a while, then sleeps until the flag is raised (on Linux a futex; elsewhere it
// goes on yielding), so a thread it waits for that the scheduler has put aside gets the
// processor.
// Every wait must be for work that a thread of the same region does without waiting for the
// waiter (no cycles), and every thread of the region must take part: then every wait ends.
class zlProgressFlags
{
  public:
    // count flags, all lowered.
    void resize(int count);
    // Lowers every flag at once (one store, no pass over the flags). Called outside the
    // parallel region, or by one thread between two barriers.
    void newRound() { ++m_round; }
    // Marks piece i done; the writes before it are seen by every thread that waits for it.
    void raise(int i);
    // Whether piece i is done (then as after waitFor).
    bool isRaised(int i) const { return m_flags[i].value.load(std::memory_order_acquire) == m_round; }
    // Returns once piece i is done; the writes made before its raise are then visible.
    void waitFor(int i) const;

  private:
    struct alignas(64) Flag {
        std::atomic<unsigned> value{0}; // the round in which it was raised last
        std::atomic<int> sleepers{0};   // threads asleep on it
    };
    std::unique_ptr<Flag[]> m_flags;
    int m_count = 0;
    unsigned m_round = 1;
};

// A barrier for the threads of one parallel region (sense-reversing counter): the writes of every
// thread before it are seen by every thread after it.
class zlSpinBarrier
{
  public:
    // Before the region: the number of threads that take part (omp_get_num_threads() in it).
    void reset(int threads);
    void wait();

  private:
    alignas(64) std::atomic<int> m_waiting{0};
    alignas(64) std::atomic<unsigned> m_sense{0};
    std::atomic<int> m_sleepers{0};
    int m_threads = 1;
};

// A thread of a parallel region: its number, the team's size and the team's barrier.
struct zlTeam {
    int threads = 1;
    int thread = 0;
    zlSpinBarrier* barrier = nullptr;
};
