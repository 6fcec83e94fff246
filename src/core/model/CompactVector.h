// A vector held in one pointer, for the lists that every node and link carries: half-links, shape
// points and string values. Most of them are short or empty, and a million-element network holds
// millions of them: an empty vector is a null pointer, else the pointer leads to the items, with the
// size and the capacity in front of them. A vector may be given its storage in an arena (the network
// reading a file) instead of taking it from the heap.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#include "model/ElementStore.h"

namespace zan {

template <class T> class TCompactVector {
public:
    TCompactVector() = default;
    TCompactVector(const TCompactVector& other) { CopyFrom(other); }
    TCompactVector& operator=(const TCompactVector& other) {
        if (this != &other) {
            TCompactVector copy(other);
            swap(copy);
        }
        return *this;
    }
    TCompactVector(TCompactVector&& other) noexcept : data_(std::exchange(other.data_, nullptr)) {}
    TCompactVector& operator=(TCompactVector&& other) noexcept {
        TCompactVector moved(std::move(other));
        swap(moved);
        return *this;
    }
    ~TCompactVector() { Release(); }

    void swap(TCompactVector& other) noexcept { std::swap(data_, other.data_); }

    std::uint32_t size() const { return data_ ? Head()->size : 0; }
    bool empty() const { return size() == 0; }
    T& operator[](std::uint32_t i) {
        assert(i < size());
        return data_[i];
    }
    const T& operator[](std::uint32_t i) const {
        assert(i < size());
        return data_[i];
    }
    T& back() { return data_[size() - 1]; }
    T* begin() { return data_; }
    T* end() { return data_ + size(); }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size(); }

    void push_back(T value) { insert(size(), std::move(value)); }

    std::uint32_t capacity() const { return data_ ? Head()->capacity & kCapacityMask : 0; }
    void reserve(std::uint32_t n) {
        if (n > capacity())
            Grow(n);
    }
    // Gives an empty vector without storage room for n items in `arena`, which must outlive the
    // vector. Growing beyond n moves the items to the heap.
    void UseStorage(TArena& arena, std::uint32_t n) {
        assert(data_ == nullptr && n <= kCapacityMask);
        if (n == 0)
            return;
        void* block = arena.Allocate(BlockBytes(n), alignof(Header));
        Start(block, n | kBorrowed);
    }
    // Whether the items are in storage the vector was given.
    bool InStorage() const { return data_ != nullptr && (Head()->capacity & kBorrowed) != 0; }

    void insert(std::uint32_t pos, T value) {
        const std::uint32_t n = size();
        assert(pos <= n);
        const std::uint32_t cap = capacity();
        if (n == cap)
            Grow(cap == 0 ? 1 : (cap < 8 ? cap * 2 : cap + cap / 2));
        for (std::uint32_t i = n; i > pos; --i)
            data_[i] = std::move(data_[i - 1]);
        data_[pos] = std::move(value);
        ++Head()->size;
    }

    void erase(std::uint32_t pos) {
        const std::uint32_t n = size();
        assert(pos < n);
        for (std::uint32_t i = pos; i + 1 < n; ++i)
            data_[i] = std::move(data_[i + 1]);
        --Head()->size;
        data_[n - 1] = T{};
    }

    void pop_back() { erase(size() - 1); }

    void resize(std::uint32_t n) {
        if (n > capacity())
            Grow(n);
        if (data_ == nullptr)
            return;
        for (std::uint32_t i = n; i < size(); ++i)
            data_[i] = T{};
        Head()->size = n;
    }

    void clear() { Release(); }

    // Index of the first element equal to value, or -1.
    std::int64_t find(const T& value) const {
        const std::uint32_t n = size();
        for (std::uint32_t i = 0; i < n; ++i) {
            if (data_[i] == value)
                return i;
        }
        return -1;
    }

private:
    struct alignas(8) Header {
        std::uint32_t size;
        std::uint32_t capacity; // the top bit tells storage given by UseStorage
    };
    static_assert(alignof(T) <= alignof(Header) && sizeof(Header) % alignof(T) == 0);
    static constexpr std::uint32_t kBorrowed = 0x80000000u;
    static constexpr std::uint32_t kCapacityMask = 0x7FFFFFFFu;

    static std::size_t BlockBytes(std::uint32_t capacity) { return sizeof(Header) + sizeof(T) * capacity; }
    Header* Head() const { return reinterpret_cast<Header*>(data_) - 1; }

    // Makes `block` the vector's storage, every one of its capacity slots holding a constructed item.
    void Start(void* block, std::uint32_t capacity) {
        auto* head = static_cast<Header*>(block);
        head->size = 0;
        head->capacity = capacity;
        data_ = reinterpret_cast<T*>(head + 1);
        std::uninitialized_value_construct_n(data_, capacity & kCapacityMask);
    }
    void Grow(std::uint32_t capacity) {
        assert(capacity <= kCapacityMask);
        void* block = ::operator new(BlockBytes(capacity));
        T* old = data_;
        const std::uint32_t n = size();
        const std::uint32_t oldCapacity = data_ ? Head()->capacity : 0;
        Start(block, capacity);
        std::move(old, old + n, data_);
        Head()->size = n;
        Free(old, oldCapacity);
    }
    static void Free(T* items, std::uint32_t capacity) noexcept {
        if (items == nullptr)
            return;
        const std::uint32_t cap = capacity & kCapacityMask;
        std::destroy_n(items, cap);
        if ((capacity & kBorrowed) == 0)
            ::operator delete(reinterpret_cast<Header*>(items) -
                              1); // unsized: clang leaves sized delete off by default
    }
    void Release() noexcept {
        if (data_ == nullptr)
            return;
        Free(data_, Head()->capacity);
        data_ = nullptr;
    }
    void CopyFrom(const TCompactVector& other) {
        const std::uint32_t n = other.size();
        if (n == 0)
            return;
        Grow(n);
        std::copy(other.begin(), other.end(), data_);
        Head()->size = n;
    }

    T* data_ = nullptr;
};

} // namespace zan
