// A vector of 16 bytes (pointer, size, capacity) for the lists that every node and link carries:
// half-links, shape points and string values. Most of them are short or empty, and a million-element
// network holds millions of them, so they avoid std::vector's third pointer. A vector may be given
// its storage (from the arena of the network reading a file) instead of taking it from the heap.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <memory>
#include <utility>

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
    TCompactVector(TCompactVector&& other) noexcept { swap(other); }
    TCompactVector& operator=(TCompactVector&& other) noexcept {
        TCompactVector moved(std::move(other));
        swap(moved);
        return *this;
    }
    ~TCompactVector() { Release(); }

    void swap(TCompactVector& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

    std::uint32_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](std::uint32_t i) {
        assert(i < size_);
        return data_[i];
    }
    const T& operator[](std::uint32_t i) const {
        assert(i < size_);
        return data_[i];
    }
    T& back() { return data_[size_ - 1]; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }

    void push_back(T value) { insert(size_, std::move(value)); }

    std::uint32_t capacity() const { return capacity_ & kCapacityMask; }
    void reserve(std::uint32_t n) {
        if (n > capacity())
            Grow(n);
    }
    // Gives an empty vector without storage room for n items in `storage`, memory the caller keeps
    // alive for as long as the vector uses it (a network's arena). Growing beyond n moves the items
    // to the heap.
    void UseStorage(T* storage, std::uint32_t n) {
        assert(data_ == nullptr && n <= kCapacityMask);
        if (n == 0)
            return;
        std::uninitialized_value_construct_n(storage, n);
        data_ = storage;
        capacity_ = n | kBorrowed;
    }
    // Whether the items are in storage the vector was given.
    bool InStorage() const { return (capacity_ & kBorrowed) != 0; }

    void insert(std::uint32_t pos, T value) {
        assert(pos <= size_);
        const std::uint32_t cap = capacity();
        if (size_ == cap)
            Grow(cap == 0 ? 1 : (cap < 8 ? cap * 2 : cap + cap / 2));
        for (std::uint32_t i = size_; i > pos; --i)
            data_[i] = std::move(data_[i - 1]);
        data_[pos] = std::move(value);
        ++size_;
    }

    void erase(std::uint32_t pos) {
        assert(pos < size_);
        for (std::uint32_t i = pos; i + 1 < size_; ++i)
            data_[i] = std::move(data_[i + 1]);
        --size_;
        data_[size_] = T{};
    }

    void pop_back() { erase(size_ - 1); }

    void resize(std::uint32_t n) {
        if (n > capacity())
            Grow(n);
        for (std::uint32_t i = n; i < size_; ++i)
            data_[i] = T{};
        size_ = n;
    }

    void clear() {
        Release();
        size_ = 0;
    }

    // Index of the first element equal to value, or -1.
    std::int64_t find(const T& value) const {
        for (std::uint32_t i = 0; i < size_; ++i) {
            if (data_[i] == value)
                return i;
        }
        return -1;
    }

private:
    static constexpr std::uint32_t kBorrowed = 0x80000000u;
    static constexpr std::uint32_t kCapacityMask = 0x7FFFFFFFu;

    // Every one of the capacity slots holds a constructed item.
    void Grow(std::uint32_t capacity) {
        assert(capacity <= kCapacityMask);
        std::allocator<T> alloc;
        T* fresh = alloc.allocate(capacity);
        std::uninitialized_value_construct_n(fresh, capacity);
        std::move(data_, data_ + size_, fresh);
        const std::uint32_t size = size_;
        Release();
        data_ = fresh;
        size_ = size;
        capacity_ = capacity;
    }
    void Release() noexcept {
        if (data_ == nullptr)
            return;
        const std::uint32_t cap = capacity();
        std::destroy_n(data_, cap);
        if (!InStorage())
            std::allocator<T>().deallocate(data_, cap);
        data_ = nullptr;
        capacity_ = 0;
    }
    void CopyFrom(const TCompactVector& other) {
        if (other.size_ == 0)
            return;
        Grow(other.size_);
        std::copy(other.begin(), other.end(), data_);
        size_ = other.size_;
    }

    T* data_ = nullptr;
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = 0; // the top bit tells storage given by UseStorage
};

} // namespace zan
