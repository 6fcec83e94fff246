// Memory for the elements of one network. A statewide network holds millions of nodes, links and
// shape points; giving each its own heap block costs more in allocating, faulting in fresh pages and
// freeing than reading the file does. Instead a network takes its elements from pools of large
// blocks, and the texts, values and lists it reads from a file from an arena of large blocks, and
// returns the blocks whole when it is released.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

// Under AddressSanitizer, free slots and unused memory are poisoned, so that a use of a destroyed
// element is reported as one.
#if defined(__SANITIZE_ADDRESS__)
#define ZAN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZAN_ASAN 1
#endif
#endif
#if defined(ZAN_ASAN)
#include <sanitizer/asan_interface.h>
#define ZAN_POISON(addr, size) ASAN_POISON_MEMORY_REGION(addr, size)
#define ZAN_UNPOISON(addr, size) ASAN_UNPOISON_MEMORY_REGION(addr, size)
#else
#define ZAN_POISON(addr, size) ((void)(addr), (void)(size))
#define ZAN_UNPOISON(addr, size) ((void)(addr), (void)(size))
#endif

namespace zan {

// A block of raw memory: from the heap, or mapped from the system on its own from 2 MiB.
class TMemoryBlock {
public:
    TMemoryBlock() = default;
    explicit TMemoryBlock(std::size_t bytes);
    ~TMemoryBlock();
    TMemoryBlock(TMemoryBlock&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
          mapped_(std::exchange(other.mapped_, false)) {}
    TMemoryBlock& operator=(TMemoryBlock&& other) noexcept {
        TMemoryBlock moved(std::move(other));
        std::swap(data_, moved.data_);
        std::swap(size_, moved.size_);
        std::swap(mapped_, moved.mapped_);
        return *this;
    }
    TMemoryBlock(const TMemoryBlock&) = delete;
    TMemoryBlock& operator=(const TMemoryBlock&) = delete;

    std::byte* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool mapped() const { return mapped_; }

private:
    std::byte* data_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false; // mapped from the system rather than taken from the heap
};

// Hands out pieces of large blocks and takes them back only all at once, when it is destroyed.
// Pieces are for what is read in bulk and rarely changed (names, values, lists of a file's
// elements); an element whose piece becomes too small takes heap memory instead and leaves the
// piece unused until the arena goes.
class TArena {
public:
    TArena() = default;
    TArena(const TArena&) = delete;
    TArena& operator=(const TArena&) = delete;

    void* Allocate(std::size_t bytes, std::size_t align) {
        auto at = reinterpret_cast<std::uintptr_t>(next_);
        at = (at + align - 1) & ~(std::uintptr_t{align} - 1);
        if (next_ == nullptr || at + bytes > reinterpret_cast<std::uintptr_t>(end_)) {
            NewBlock(bytes + align);
            at = reinterpret_cast<std::uintptr_t>(next_);
            at = (at + align - 1) & ~(std::uintptr_t{align} - 1);
        }
        auto* piece = reinterpret_cast<std::byte*>(at);
        next_ = piece + bytes;
        ZAN_UNPOISON(piece, bytes);
        return piece;
    }
    template <class T> T* AllocateArray(std::size_t n) {
        return static_cast<T*>(Allocate(n * sizeof(T), alignof(T)));
    }

    // Takes every block of `other`, whose pieces stay valid; `other` is left empty.
    void Adopt(TArena& other);
    // Bytes of memory held in blocks, and of those the bytes mapped from the system.
    std::size_t Reserved() const;
    std::size_t Mapped() const;

private:
    void NewBlock(std::size_t least);

    std::vector<TMemoryBlock> blocks_;
    std::byte* next_ = nullptr;
    std::byte* end_ = nullptr;
    std::size_t nextSize_ = 16 * 1024;
};

// Slots for objects of one type, in blocks that grow with the pool. A destroyed object's slot goes
// on a free list and is the next one handed out. Objects never move: a pointer to one stays valid
// until it is destroyed. Destroying the pool destroys the objects still in it and returns the blocks.
template <class T> class TPool {
    struct Block;

public:
    TPool() = default;
    ~TPool() { DestroyAll(); }
    TPool(const TPool&) = delete;
    TPool& operator=(const TPool&) = delete;

    template <class... Args> T* Make(Args&&... args) {
        void* slot = TakeSlot();
        T* object = nullptr;
        try {
            object = ::new (slot) T(std::forward<Args>(args)...);
        } catch (...) {
            GiveBackSlot(slot);
            throw;
        }
        SetLive(object, true);
        ++live_;
        return object;
    }

    void Destroy(T* object) {
        if (object == nullptr)
            return;
        SetLive(object, false);
        object->~T();
        GiveBackSlot(object);
        --live_;
    }

    // Destroys every object still in the pool and returns the blocks.
    void DestroyAll() {
        if constexpr (!std::is_trivially_destructible_v<T>) {
            ForEach([](T& object) { object.~T(); });
        }
        blocks_.clear();
        byAddress_.clear();
        free_ = nullptr;
        live_ = 0;
    }

    // Calls f on every object in the pool, block by block in slot order.
    template <class F> void ForEach(F&& f) {
        for (Block& block : blocks_) {
            for (std::size_t w = 0; w < block.live.size(); ++w) {
                for (std::uint64_t bits = block.live[w]; bits != 0; bits &= bits - 1) {
                    const std::size_t i = w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
                    f(*reinterpret_cast<T*>(block.memory.data() + i * kSlot));
                }
            }
        }
    }

    // Takes every object and free slot of `other`; the objects stay where they are.
    void Adopt(TPool& other) {
        if (&other == this || other.blocks_.empty())
            return;
        // Slots are handed out from the front of the last block only, which stays this pool's: the
        // unused end of the other pool's last block goes on the free list instead.
        other.ChainTails();
        if (other.free_ != nullptr) {
            FreeSlot* last = other.free_;
            while (true) {
                ZAN_UNPOISON(last, sizeof(FreeSlot));
                FreeSlot* next = last->next;
                if (next == nullptr)
                    break;
                ZAN_POISON(last, sizeof(FreeSlot));
                last = next;
            }
            last->next = free_;
            ZAN_POISON(last, sizeof(FreeSlot));
            free_ = std::exchange(other.free_, nullptr);
        }
        blocks_.insert(blocks_.begin(), std::make_move_iterator(other.blocks_.begin()),
                       std::make_move_iterator(other.blocks_.end()));
        other.blocks_.clear();
        other.byAddress_.clear();
        Index();
        live_ += std::exchange(other.live_, 0);
    }

    std::size_t Live() const { return live_; }

    // Two doubles kept beside an object, for data few networks need (exact positions): NaN until
    // written. The block's side values are allocated when first asked for with `create`; without
    // it, null when there are none yet. Null also for an object that is not the pool's.
    double* Side(const T* object, bool create) {
        std::size_t i = 0;
        Block* block = BlockOf(object, i);
        if (block == nullptr)
            return nullptr;
        if (!block->side) {
            if (!create)
                return nullptr;
            block->side = std::make_unique<double[]>(block->count * 2);
            std::fill_n(block->side.get(), block->count * 2, std::numeric_limits<double>::quiet_NaN());
        }
        return block->side.get() + i * 2;
    }
    const double* Side(const T* object) const { return const_cast<TPool*>(this)->Side(object, false); }

    // An object's side values as a pass over the pool meets them: Get(true) makes the block's.
    class TSideRef {
    public:
        double* Get(bool create) const {
            if (!block_->side) {
                if (!create)
                    return nullptr;
                block_->side = std::make_unique<double[]>(block_->count * 2);
                std::fill_n(block_->side.get(), block_->count * 2, std::numeric_limits<double>::quiet_NaN());
            }
            return block_->side.get() + slot_ * 2;
        }

    private:
        friend class TPool;
        TSideRef(typename TPool::Block* block, std::size_t slot) : block_(block), slot_(slot) {}
        typename TPool::Block* block_;
        std::size_t slot_;
    };
    std::size_t BlockCount() const { return blocks_.size(); }
    // Calls f(object, side) for every object of blocks first..last-1, in slot order. Passes over
    // different blocks may run at the same time.
    template <class F> void ForEachInBlocks(std::size_t first, std::size_t last, F&& f) {
        for (std::size_t b = first; b < last && b < blocks_.size(); ++b) {
            Block& block = blocks_[b];
            for (std::size_t w = 0; w < block.live.size(); ++w) {
                for (std::uint64_t bits = block.live[w]; bits != 0; bits &= bits - 1) {
                    const std::size_t i = w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
                    f(*reinterpret_cast<T*>(block.memory.data() + i * kSlot), TSideRef(&block, i));
                }
            }
        }
    }
    // Bytes of side values held.
    std::size_t SideBytes() const {
        std::size_t n = 0;
        for (const Block& block : blocks_)
            n += block.side ? block.count * 2 * sizeof(double) : 0;
        return n;
    }

    // Bytes of memory held in blocks, and of those the bytes mapped from the system.
    std::size_t Reserved() const {
        std::size_t n = 0;
        for (const Block& block : blocks_)
            n += block.memory.size();
        return n;
    }
    std::size_t Mapped() const {
        std::size_t n = 0;
        for (const Block& block : blocks_)
            n += block.memory.mapped() ? block.memory.size() : 0;
        return n;
    }

    static constexpr std::size_t kSlot = (sizeof(T) + alignof(T) - 1) / alignof(T) * alignof(T);

private:
    struct FreeSlot {
        FreeSlot* next;
    };
    static_assert(kSlot >= sizeof(FreeSlot) && alignof(T) >= alignof(FreeSlot));

    struct Block {
        TMemoryBlock memory;
        std::size_t count = 0; // slots
        std::size_t used = 0;  // slots handed out by bumping, from the front
        std::vector<std::uint64_t> live;
        std::unique_ptr<double[]> side; // see Side
    };

    void* TakeSlot() {
        if (free_ != nullptr) {
            FreeSlot* slot = free_;
            ZAN_UNPOISON(slot, kSlot);
            free_ = slot->next;
            return slot;
        }
        if (blocks_.empty() || blocks_.back().used == blocks_.back().count)
            NewBlock();
        Block& block = blocks_.back();
        std::byte* slot = block.memory.data() + block.used * kSlot;
        ++block.used;
        ZAN_UNPOISON(slot, kSlot);
        return slot;
    }

    void GiveBackSlot(void* slot) {
        auto* free = static_cast<FreeSlot*>(slot);
        free->next = free_;
        free_ = free;
        ZAN_POISON(static_cast<std::byte*>(slot), kSlot);
    }

    void ChainTails() {
        for (Block& block : blocks_) {
            while (block.used < block.count) {
                std::byte* slot = block.memory.data() + block.used * kSlot;
                ++block.used;
                ZAN_UNPOISON(slot, sizeof(FreeSlot));
                GiveBackSlot(slot);
            }
        }
    }

    void NewBlock() {
        // Blocks double from 64 slots up to about 8 MiB.
        const std::size_t most = std::max<std::size_t>(64, (std::size_t{8} << 20) / kSlot);
        const std::size_t count =
            blocks_.empty() ? 64 : std::min(most, std::max<std::size_t>(64, blocks_.back().count * 2));
        Block block;
        block.memory = TMemoryBlock(count * kSlot);
        block.count = count;
        block.live.assign((count + 63) / 64, 0);
        ZAN_POISON(block.memory.data(), block.memory.size());
        blocks_.push_back(std::move(block));
        Index();
    }

    // Block positions by address, for finding the block of an object.
    void Index() {
        byAddress_.resize(blocks_.size());
        for (std::size_t i = 0; i < blocks_.size(); ++i)
            byAddress_[i] = i;
        std::sort(byAddress_.begin(), byAddress_.end(), [&](std::size_t a, std::size_t b) {
            return blocks_[a].memory.data() < blocks_[b].memory.data();
        });
    }

    // The block holding an object and the object's slot in it; null when no block holds it.
    Block* BlockOf(const T* object, std::size_t& i) {
        const auto* at = reinterpret_cast<const std::byte*>(object);
        auto it =
            std::upper_bound(byAddress_.begin(), byAddress_.end(), at,
                             [&](const std::byte* p, std::size_t b) { return p < blocks_[b].memory.data(); });
        if (it == byAddress_.begin())
            return nullptr;
        Block& block = blocks_[*(it - 1)];
        if (at >= block.memory.data() + block.count * kSlot)
            return nullptr;
        i = static_cast<std::size_t>(at - block.memory.data()) / kSlot;
        return &block;
    }

    void SetLive(const T* object, bool live) {
        std::size_t i = 0;
        Block& block = *BlockOf(object, i);
        const std::uint64_t bit = std::uint64_t{1} << (i % 64);
        if (live) {
            block.live[i / 64] |= bit;
        } else {
            block.live[i / 64] &= ~bit;
        }
        // A slot handed out again starts without side values.
        if (block.side) {
            block.side[i * 2] = std::numeric_limits<double>::quiet_NaN();
            block.side[i * 2 + 1] = std::numeric_limits<double>::quiet_NaN();
        }
    }

    std::vector<Block> blocks_;
    std::vector<std::size_t> byAddress_;
    FreeSlot* free_ = nullptr;
    std::size_t live_ = 0;
};

} // namespace zan
