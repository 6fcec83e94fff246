// A text of 8-bit bytes held in one pointer: null when empty, else a block with the length in front,
// on the heap or in the arena of the network that read it. Element names, notes and string values
// are mostly short or empty, and millions of elements carry several of them, so this saves three
// quarters of a std::string's footprint.
#pragma once

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>
#include <string>
#include <string_view>

namespace zan {

class TArena;

class TText {
public:
    TText() = default;
    explicit TText(std::string_view s) { Assign(s); }
    explicit TText(const char* s) { Assign(s); }
    explicit TText(const std::string& s) { Assign(s); }
    TText(const TText& other) { Assign(other.view()); }
    TText& operator=(const TText& other) {
        if (this != &other)
            Assign(other.view());
        return *this;
    }
    TText(TText&& other) noexcept : bits_(std::exchange(other.bits_, 0)) {}
    TText& operator=(TText&& other) noexcept {
        if (this != &other) {
            Release();
            bits_ = std::exchange(other.bits_, 0);
        }
        return *this;
    }
    ~TText() { Release(); }
    TText& operator=(std::string_view s) {
        Assign(s);
        return *this;
    }
    TText& operator=(const char* s) { return *this = std::string_view(s); }
    TText& operator=(const std::string& s) { return *this = std::string_view(s); }

    // Sets the text with its bytes in `arena` rather than on the heap (a network reading its file).
    // The arena must outlive the text; a copy of the text takes its own heap block.
    void AssignIn(TArena& arena, std::string_view s);

    std::string_view view() const {
        const char* block = Block();
        if (block == nullptr)
            return {};
        std::uint32_t n = 0;
        std::memcpy(&n, block, sizeof n);
        return {block + sizeof n, n};
    }
    operator std::string_view() const { return view(); }
    std::string str() const { return std::string(view()); }
    std::size_t size() const { return view().size(); }
    bool empty() const { return bits_ == 0; }
    // Whether the bytes are in an arena.
    bool InArena() const { return (bits_ & kInArena) != 0; }

    friend bool operator==(const TText& a, const TText& b) { return a.view() == b.view(); }
    friend bool operator==(const TText& a, std::string_view b) { return a.view() == b; }

private:
    // The block's address, with the lowest bit set when the block is in an arena (blocks are
    // allocated at even addresses).
    static constexpr std::uintptr_t kInArena = 1;

    const char* Block() const { return reinterpret_cast<const char*>(bits_ & ~kInArena); }
    void Release() noexcept {
        if (bits_ != 0 && !InArena())
            std::free(reinterpret_cast<void*>(bits_));
        bits_ = 0;
    }
    static void Fill(char* block, std::string_view s) {
        const auto n = static_cast<std::uint32_t>(s.size());
        std::memcpy(block, &n, sizeof n);
        std::memcpy(block + sizeof n, s.data(), n);
    }
    void Assign(std::string_view s) {
        if (s.empty()) {
            Release();
            return;
        }
        // s may lie in this text's own block: fill the new block before releasing the old.
        auto* block = static_cast<char*>(std::malloc(sizeof(std::uint32_t) + s.size()));
        if (block == nullptr)
            throw std::bad_alloc();
        Fill(block, s);
        Release();
        bits_ = reinterpret_cast<std::uintptr_t>(block);
    }

    std::uintptr_t bits_ = 0;
};

// Cuts a text to a fixed capacity (names 30, aliases 10): longer input is cut, never refused.
inline std::string_view CutText(std::string_view s, std::size_t capacity) {
    return s.substr(0, std::min(s.size(), capacity));
}

} // namespace zan
