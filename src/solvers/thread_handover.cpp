// Spinning flags and barrier for the threads of one parallel region.
#include "thread_handover.h"

#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace
{

// Looks spent spinning before each further look yields the processor (a pause takes some 10 to
// 150 cycles depending on the processor).
constexpr int kSpinLooks = 400;

} // namespace

void zlSpinPause(int& looks)
{
    if (looks < kSpinLooks) {
        ++looks;
#if defined(__x86_64__) || defined(__i386__)
        _mm_pause();
#endif
    } else {
        std::this_thread::yield();
    }
}

void zlProgressFlags::resize(int count)
{
    if (count > m_count || !m_flags) {
        m_flags.reset(new Flag[count > 0 ? count : 1]);
        m_count = count;
        m_round = 1;
    }
}

void zlProgressFlags::waitFor(int i) const
{
    int looks = 0;
    while (m_flags[i].value.load(std::memory_order_acquire) != m_round)
        zlSpinPause(looks);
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
        m_sense.store(sense + 1, std::memory_order_release);
        return;
    }
    int looks = 0;
    while (m_sense.load(std::memory_order_acquire) == sense)
        zlSpinPause(looks);
}
