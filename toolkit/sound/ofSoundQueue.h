#pragma once
// A fixed-size single-producer/single-consumer queue: how the main thread and
// the audio callback hand requests and reports to each other without a lock.
// Storage is allocated once, at construction; push and pop never allocate,
// never wait, and fail instead of blocking when the queue is full or empty.
#include <atomic>
#include <cstddef>
#include <memory>

template <typename T>
class ofSoundQueue {
public:
    // capacity: the most items held at once.
    explicit ofSoundQueue(std::size_t capacity) : size(capacity + 1), items(new T[capacity + 1]) {}

    // Producer thread only. False (the item dropped) when the queue is full.
    bool push(const T& item) {
        std::size_t t = tail.load(std::memory_order_relaxed);
        std::size_t next = t + 1 == size ? 0 : t + 1;
        if (next == head.load(std::memory_order_acquire)) return false;
        items[t] = item;
        tail.store(next, std::memory_order_release);
        return true;
    }

    // Consumer thread only. False when the queue is empty.
    bool pop(T& item) {
        std::size_t h = head.load(std::memory_order_relaxed);
        if (h == tail.load(std::memory_order_acquire)) return false;
        item = items[h];
        head.store(h + 1 == size ? 0 : h + 1, std::memory_order_release);
        return true;
    }

    // Either thread; a snapshot that may be stale by the time it is used.
    std::size_t count() const {
        std::size_t h = head.load(std::memory_order_acquire);
        std::size_t t = tail.load(std::memory_order_acquire);
        return t >= h ? t - h : t + size - h;
    }
    std::size_t capacity() const { return size - 1; }

    // Empties the queue. Only while neither side can run (tests, device closed).
    void clear() {
        head.store(0, std::memory_order_relaxed);
        tail.store(0, std::memory_order_relaxed);
    }

private:
    const std::size_t size;  // one slot stays free to tell full from empty
    std::unique_ptr<T[]> items;
    alignas(64) std::atomic<std::size_t> head{0};  // next item to pop (consumer)
    alignas(64) std::atomic<std::size_t> tail{0};  // next slot to fill (producer)
};
