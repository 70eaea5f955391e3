#ifndef QV_UTILITY_SPREADSHAREDMUTEX_H
#define QV_UTILITY_SPREADSHAREDMUTEX_H

// A reader-writer lock for data that many threads read call by call and
// that is rarely replaced. Each thread shares one of several locks, each on
// a cache line of its own, so readers on different threads never write the
// same line; a writer takes them all, always in the same order. Meets the
// SharedMutex requirements (std::shared_lock, std::unique_lock).

#include <atomic>
#include <cstddef>
#include <shared_mutex>

class CSpreadSharedMutex {
public:
    void lock()
    {
        for (Slot& s : m_slots) s.m.lock();
    }
    void unlock()
    {
        for (size_t i = kSlots; i-- > 0;) m_slots[i].m.unlock();
    }
    // A thread keeps its slot for its whole life, so unlock_shared finds the
    // lock that lock_shared took.
    void lock_shared() { m_slots[ThreadSlot()].m.lock_shared(); }
    void unlock_shared() { m_slots[ThreadSlot()].m.unlock_shared(); }

private:
    static constexpr size_t kSlots = 16;
    struct alignas(64) Slot {
        std::shared_mutex m;
    };
    static size_t ThreadSlot()
    {
        static std::atomic<size_t> s_nNext{0};
        thread_local const size_t nSlot = s_nNext.fetch_add(1, std::memory_order_relaxed) % kSlots;
        return nSlot;
    }
    Slot m_slots[kSlots];
};

#endif
