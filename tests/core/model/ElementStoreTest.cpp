/*
 * Tests the memory helpers that network elements rest on. A pool gives objects fixed addresses and
 * reuses freed slots, and an arena hands out aligned pieces and can take over another arena's
 * blocks. Texts, value arrays and compact vectors can live in arena storage and move to the heap
 * when they are reassigned or grown. A slim list must grow and fail exactly like a plain list with
 * limit one and delta four. Counted keeps a static tally, so each test can check that every
 * destructor ran exactly once when its scope closed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "model/Collect.h"
#include "model/CompactVector.h"
#include "model/ElementStore.h"
#include "model/NetworkElements.h"
#include "model/Text.h"

namespace zan {
namespace {

// Counts the objects alive, so that a test sees every destructor run exactly once.
struct Counted {
    // Shared by every test, so each test sets it back to zero before it starts counting.
    static inline int alive = 0;
    explicit Counted(int v) : value(v) { ++alive; }
    ~Counted() { --alive; }
    // Copying is deleted, so the pool must build each object in place; a stray copy would also
    // throw the tally off.
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
    int value;
    std::string text = "a text long enough to live on the heap, so a missed destructor leaks";
};

TEST(Pool, SlotsAreReusedObjectsStayPutAndEveryObjectIsDestroyedOnce) {
    Counted::alive = 0;
    {
        TPool<Counted> pool;
        std::vector<Counted*> made;
        for (int i = 0; i < 1000; ++i) // several blocks
            made.push_back(pool.Make(i));
        for (int i = 0; i < 1000; ++i)
            EXPECT_EQ(made[static_cast<std::size_t>(i)]->value, i); // no object moved as the pool grew
        EXPECT_EQ(pool.Live(), 1000u);

        Counted* gone = made[500];
        // Destroy runs the destructor at once, so the tally drops before the slot is reused.
        pool.Destroy(gone);
        EXPECT_EQ(Counted::alive, 999);
        Counted* again = pool.Make(-1);
        EXPECT_EQ(again, gone); // the freed slot is the next one handed out
        made[500] = again;

        std::vector<int> seen;
        // ForEach walks the slots in order, so the reused slot 500 reports -1 at position 500 and
        // the last object made comes last.
        pool.ForEach([&](Counted& c) { seen.push_back(c.value); });
        EXPECT_EQ(seen.size(), 1000u);
        EXPECT_EQ(seen[500], -1);
        EXPECT_EQ(seen[999], 999);
    }
    // The 1000 objects still alive when the pool goes out of scope must all be destroyed by the
    // pool itself.
    EXPECT_EQ(Counted::alive, 0);
}

TEST(Pool, AdoptingAnotherPoolTakesItsObjectsAndFreeSlots) {
    Counted::alive = 0;
    {
        TPool<Counted> mine;
        Counted* a = mine.Make(1);
        {
            TPool<Counted> other;
            std::vector<Counted*> theirs;
            for (int i = 0; i < 100; ++i)
                theirs.push_back(other.Make(100 + i));
            other.Destroy(theirs[7]);
            // Adopt takes over the 99 live objects of other and also the free slot left by
            // theirs[7], leaving other empty.
            mine.Adopt(other);
            EXPECT_EQ(other.Live(), 0u);
            EXPECT_EQ(mine.Live(), 100u);
            EXPECT_EQ(theirs[8]->value, 108);
            mine.Destroy(theirs[9]); // an adopted object is destroyed through its new pool
        }
        // The other pool is gone; its objects live on in this one.
        EXPECT_EQ(Counted::alive, 99);
        EXPECT_EQ(a->value, 1);
        std::set<Counted*> fresh;
        // Live is 1 own plus 99 adopted, less theirs[9], which makes 99; 200 more makes 299, and
        // the set's size proves that no slot, the adopted free ones included, was handed out
        // twice.
        for (int i = 0; i < 200; ++i)
            fresh.insert(mine.Make(i));
        EXPECT_EQ(fresh.size(), 200u);
        EXPECT_EQ(fresh.count(a), 0u);
        EXPECT_EQ(mine.Live(), 299u);
    }
    EXPECT_EQ(Counted::alive, 0);
}

#if defined(ZAN_ASAN)
// Built only with ZAN_ASAN: a destroyed slot is poisoned, so a live neighbour still reads fine
// while reading the freed one dies with the sanitizer's report; the volatile keeps the read from
// being dropped.
TEST(PoolDeathTest, ADestroyedElementIsReportedWhenUsedUnderTheSanitizer) {
    TPool<TShapePoint> pool;
    TShapePoint* kept = pool.Make(1, 2, 0, 0);
    TShapePoint* gone = pool.Make(3, 4, 0, 0);
    pool.Destroy(gone);
    EXPECT_EQ(kept->x_cent, 1);
    EXPECT_DEATH({ [[maybe_unused]] volatile std::int32_t y = gone->y_cent; }, "use-after-poison");
}
#endif

TEST(Arena, PiecesAreAlignedLargeOnesFitAndAdoptedPiecesStayValid) {
    TArena arena;
    // Three chars followed by doubles checks that the arena pads to the double's alignment without
    // overlapping the earlier piece.
    char* c = arena.AllocateArray<char>(3);
    auto* d = arena.AllocateArray<double>(5);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(d) % alignof(double), 0u);
    EXPECT_GE(reinterpret_cast<char*>(d), c + 3);
    // Larger than any block the arena would start with.
    auto* big = arena.AllocateArray<std::uint64_t>(std::size_t{1} << 20);
    big[(std::size_t{1} << 20) - 1] = 7;
    d[4] = 2.5;

    TArena other;
    auto* kept = other.AllocateArray<int>(10);
    kept[9] = 42;
    const std::size_t before = arena.Reserved();
    // The blocks of other move into arena, so pieces taken from either arena, the oversized one
    // included, keep their contents, and other reports nothing reserved.
    arena.Adopt(other);
    EXPECT_EQ(other.Reserved(), 0u);
    EXPECT_GT(arena.Reserved(), before);
    EXPECT_EQ(kept[9], 42);
    EXPECT_EQ(d[4], 2.5);
    EXPECT_EQ(big[(std::size_t{1} << 20) - 1], 7u);
}

TEST(Storage, TextsValuesAndListsInAnArenaBehaveAsTheirHeapTwins) {
    TArena arena;
    TText name;
    // AssignIn copies the bytes into the arena instead of onto the heap.
    name.AssignIn(arena, "Main Street");
    EXPECT_TRUE(name.InArena());
    EXPECT_EQ(name, "Main Street");
    TText copy = name; // a copy owns its bytes
    EXPECT_FALSE(copy.InArena());
    name = copy.view().substr(0, 4); // assigning from a view of another text
    EXPECT_FALSE(name.InArena());
    EXPECT_EQ(name, "Main");
    copy = copy.view().substr(5); // assigning from a view of its own bytes
    EXPECT_EQ(copy, "Street");

    TValueArray values;
    // Three values are placed in the arena and start at zero.
    values.AssignIn(arena, 3);
    EXPECT_TRUE(values.InArena());
    EXPECT_EQ(values[2], 0.0);
    values[0] = 1.5;
    values.Replace(5, 3); // grows onto the heap, keeping the first three
    EXPECT_FALSE(values.InArena());
    EXPECT_EQ(values[0], 1.5);
    EXPECT_EQ(values[4], 0.0);

    TCompactVector<TText> strings;
    // Room for two elements is taken from the arena; growing within that room keeps the vector in
    // it.
    strings.UseStorage(arena, 2);
    strings.resize(2);
    strings[0].AssignIn(arena, "x");
    strings[1] = "heap";
    EXPECT_TRUE(strings.InStorage());
    strings.push_back(TText("third")); // beyond the given room: to the heap
    EXPECT_FALSE(strings.InStorage());
    ASSERT_EQ(strings.size(), 3u);
    EXPECT_EQ(strings[0], "x");
    EXPECT_EQ(strings[1], "heap");
    EXPECT_EQ(strings[2], "third");
}

// After every insert the slim list must report the same limit as the plain list, hold the same
// items and throw the same exceptions.
TEST(SlimList, GrowsAndFailsAsAListOfLimitOneAndDeltaFour) {
    TSlimList<int*> slim;
    TMyList<int*, NoDispose> plain(1, 4);
    std::vector<int> items(20);
    EXPECT_EQ(slim.Limit(), plain.Limit());
    for (int i = 0; i < 20; ++i) {
        // Inserting at i / 2 puts each item in the middle, so the two lists only agree if both
        // shift elements the same way.
        slim.Insert(i / 2, &items[static_cast<std::size_t>(i)]);
        plain.Insert(i / 2, &items[static_cast<std::size_t>(i)]);
        EXPECT_EQ(slim.Limit(), plain.Limit());
    }
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(slim[i], plain[i]);
    slim.Remove(&items[3]);
    EXPECT_EQ(slim.Count(), 19);
    EXPECT_EQ(slim.IndexOf(&items[3]), -1);
    // After the removal 19 items remain, at indexes 0 to 18, so deleting at 19 and inserting at 21
    // are both out of range.
    EXPECT_THROW(slim.Delete(19), CollException);
    EXPECT_THROW(slim.Insert(21, nullptr), CollException);
    slim.Clear();
    EXPECT_TRUE(slim.IsEmpty());
}

} // namespace
} // namespace zan
