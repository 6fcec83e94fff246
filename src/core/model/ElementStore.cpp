#include "model/ElementStore.h"

#include "model/Text.h"

#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace zan {

namespace {
constexpr std::size_t kLargeBlock = std::size_t{2} << 20;
}

TMemoryBlock::TMemoryBlock(std::size_t bytes) {
    if (bytes == 0)
        return;
#if defined(__linux__)
    if (bytes >= kLargeBlock) {
        // Mapped on its own, so that releasing it gives it back to the system at once. (Asking for
        // huge pages was tried: waiting for the system to gather them made opening slower.)
        bytes = (bytes + kLargeBlock - 1) / kLargeBlock * kLargeBlock;
        void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            throw std::bad_alloc();
        data_ = static_cast<std::byte*>(mapped);
        size_ = bytes;
        mapped_ = true;
        return;
    }
#endif
    void* memory = std::malloc(bytes);
    if (memory == nullptr)
        throw std::bad_alloc();
    data_ = static_cast<std::byte*>(memory);
    size_ = bytes;
}

TMemoryBlock::~TMemoryBlock() {
    if (data_ == nullptr)
        return;
    ZAN_UNPOISON(data_, size_);
#if defined(__linux__)
    if (mapped_) {
        munmap(data_, size_);
        return;
    }
#endif
    std::free(data_);
}

void TArena::NewBlock(std::size_t least) {
    const std::size_t size = std::max(least, nextSize_);
    // Blocks double up to 16 MiB; few of them hold a statewide network's texts and lists.
    nextSize_ = std::min<std::size_t>(nextSize_ * 2, std::size_t{16} << 20);
    TMemoryBlock block(size);
    next_ = block.data();
    end_ = block.data() + block.size();
    ZAN_POISON(next_, block.size());
    blocks_.push_back(std::move(block));
}

void TArena::Adopt(TArena& other) {
    if (&other == this)
        return;
    // The other arena's blocks go in front, so that allocation goes on in this arena's last block.
    blocks_.insert(blocks_.begin(), std::make_move_iterator(other.blocks_.begin()),
                   std::make_move_iterator(other.blocks_.end()));
    other.blocks_.clear();
    other.next_ = other.end_ = nullptr;
}

void TText::AssignIn(TArena& arena, std::string_view s) {
    if (s.empty()) {
        Release();
        return;
    }
    auto* block = static_cast<char*>(arena.Allocate(sizeof(std::uint32_t) + s.size(), 2));
    Fill(block, s);
    Release();
    bits_ = reinterpret_cast<std::uintptr_t>(block) | kInArena;
}

std::size_t TArena::Mapped() const {
    std::size_t n = 0;
    for (const TMemoryBlock& block : blocks_)
        n += block.mapped() ? block.size() : 0;
    return n;
}

std::size_t TArena::Reserved() const {
    std::size_t n = 0;
    for (const TMemoryBlock& block : blocks_)
        n += block.size();
    return n;
}

} // namespace zan
