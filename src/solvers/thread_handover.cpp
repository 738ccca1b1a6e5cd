// Spinning flags and barrier for the threads of one parallel region.
#include "thread_handover.h"

#include <chrono>
#include <climits>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#if defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>
#endif

namespace
{

// How long a wait spins before it yields the processor on every look, and how long it goes on
// so before it sleeps: about the longest hand-over of a running team, and a few time slices of
// the scheduler on a busy machine.
constexpr std::chrono::microseconds kSpinTime(20);
constexpr std::chrono::microseconds kYieldTime(2000);
// Pauses between two looks at the clock while spinning.
constexpr int kPausesPerLook = 32;
// A sleeping thread looks again at least this often, woken or not.
constexpr long kSleepNanoseconds = 2000000;

inline void pause()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

// Sleeps while word holds value (or until woken, or a while has passed).
void sleepOn(const std::atomic<unsigned>& word, unsigned value)
{
#if defined(__linux__)
    static_assert(sizeof(std::atomic<unsigned>) == sizeof(unsigned), "a futex word");
    timespec limit{0, kSleepNanoseconds};
    syscall(SYS_futex, reinterpret_cast<const unsigned*>(&word), FUTEX_WAIT_PRIVATE, value, &limit, nullptr,
            0);
#else
    (void)word;
    (void)value;
    std::this_thread::yield();
#endif
}

void wakeAll(const std::atomic<unsigned>& word)
{
#if defined(__linux__)
    syscall(SYS_futex, reinterpret_cast<const unsigned*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr,
            nullptr, 0);
#else
    (void)word;
#endif
}

// Returns once word no longer holds value (when differs) or holds it (when !differs): spinning
// first, then asleep, counted in sleepers so that the writer knows to wake it.
void waitOn(const std::atomic<unsigned>& word, unsigned value, bool differs, std::atomic<int>& sleepers)
{
    auto done = [&] { return (word.load(std::memory_order_acquire) != value) == differs; };
    if (done())
        return;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        for (int k = 0; k < kPausesPerLook; ++k) {
            pause();
            if (done())
                return;
        }
        if (std::chrono::steady_clock::now() - start > kSpinTime)
            break;
    }
    for (;;) {
        std::this_thread::yield();
        if (done())
            return;
        if (std::chrono::steady_clock::now() - start > kYieldTime)
            break;
    }
    // The writer stores the word, then reads the sleepers; this thread counts itself, then reads
    // the word (both sequentially consistent): either the writer sees the count and wakes, or
    // this thread sees the new word. The futex call itself sleeps only while the word is as read.
    sleepers.fetch_add(1, std::memory_order_seq_cst);
    for (;;) {
        const unsigned now = word.load(std::memory_order_seq_cst);
        if ((now != value) == differs)
            break;
        sleepOn(word, now);
    }
    sleepers.fetch_sub(1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
}

} // namespace

void zlProgressFlags::resize(int count)
{
    if (count > m_count || !m_flags) {
        m_flags.reset(new Flag[count > 0 ? count : 1]);
        m_count = count;
        m_round = 1;
    }
}

void zlProgressFlags::raise(int i)
{
    Flag& flag = m_flags[i];
    flag.value.store(m_round, std::memory_order_seq_cst);
    if (flag.sleepers.load(std::memory_order_seq_cst) > 0)
        wakeAll(flag.value);
}

void zlProgressFlags::waitFor(int i) const
{
    Flag& flag = m_flags[i];
    waitOn(flag.value, m_round, false, flag.sleepers);
}

void zlSpinBarrier::reset(int threads)
{
    m_threads = threads > 0 ? threads : 1;
    m_waiting.store(0, std::memory_order_relaxed);
}

void zlSpinBarrier::wait()
{
    const unsigned sense = m_sense.load(std::memory_order_relaxed);
    if (m_waiting.fetch_add(1, std::memory_order_acq_rel) + 1 == m_threads) {
        m_waiting.store(0, std::memory_order_relaxed);
        m_sense.store(sense + 1, std::memory_order_seq_cst);
        if (m_sleepers.load(std::memory_order_seq_cst) > 0)
            wakeAll(m_sense);
        return;
    }
    waitOn(m_sense, sense, true, m_sleepers);
}
