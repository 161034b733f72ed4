/*
 * Fixes the behaviour that users of String, Array, HashTable and the counting Pointer rely on,
 * down to exact capacities, bucket counts and hash values. Each test builds its own containers, so
 * none depends on another having run. Where elements are Pointers, GetReferences on an object
 * still held outside shows whether the container took, moved or released its share. A change to a
 * growth rule or a hash function therefore shows up here as a changed number.
 */
#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "core/Array.h"
#include "core/HashTable.h"
#include "core/Object.h"
#include "core/String.h"
#include "tests/core/TestClasses.h"

using namespace Qyx;

TEST(StringTest, ComparesRawBytesCaseSensitively)
{
    String abc("abc");
    EXPECT_TRUE(abc == "abc");
    EXPECT_FALSE(abc == "ABC");
    EXPECT_TRUE(abc != "ab");
    EXPECT_TRUE(String() == "");
    EXPECT_TRUE(String() == String(""));
    // An empty string still hands out readable text that begins with the terminator, not a null
    // pointer.
    EXPECT_EQ(String().GetText()[0], 0);

    // An explicit length may carry zero bytes, and they count.
    String withZero("a\0b", 3);
    EXPECT_EQ(withZero.GetLength(), 3);
    // The two differ only behind the zero byte, where a comparison that stops at the terminator
    // would call them equal.
    EXPECT_FALSE(withZero == String("a\0c", 3));
    EXPECT_FALSE(withZero == "a");
}

// A start equal to the length leaves nothing and gives "", and a negative start gives "" too
// instead of being moved up to 0. Only the count is clipped: from 1, ten characters of "abc" are
// "bc".
TEST(StringTest, SubstringClipsAndRefusesOutOfRangeStarts)
{
    String abc("abc");
    EXPECT_TRUE(abc.Substring(3, 2) == "");
    EXPECT_TRUE(abc.Substring(-1, 2) == "");
    EXPECT_TRUE(abc.Substring(1, 10) == "bc");
    EXPECT_TRUE(abc.Substring(0, 1) == "a");
}

TEST(StringTest, AssignmentReusesBufferOnlyForEqualLengths)
{
    String s("abc");
    const char* before = s.GetText();
    s = String("xyz");
    // Both texts have three characters, so the new one is copied over the old and a pointer taken
    // earlier now reads "xyz".
    EXPECT_EQ(s.GetText(), before);
    EXPECT_TRUE(s == "xyz");
    s = String("longer");
    // Only the content is checked after a change of length; the address of the new buffer is not
    // fixed.
    EXPECT_TRUE(s == "longer");
    EXPECT_EQ(s.GetLength(), 6);

    String joined = String("ab") + "cd" + String("e");
    EXPECT_TRUE(joined == "abcde");
    EXPECT_EQ(joined.GetLength(), 5);
}

TEST(ArrayTest, GrowthStepZeroDropsSilently)
{
    // Room for one element and a step of 0, which means it may not grow: the second and third
    // elements are lost without an error.
    Array<int> fixed(1, 0);
    fixed.Append(1);
    fixed.Append(2);
    fixed.Append(3);
    EXPECT_EQ(fixed.GetCount(), 1);
    EXPECT_EQ(fixed[0], 1);

    // The step is the least it grows by; past it the capacity doubles.
    Array<int> growing(1, 2);
    // Each growth takes the larger of twice the capacity and capacity plus step. From 1 that is
    // max(2, 3) = 3, and from 3 it is max(6, 5) = 6.
    const int expected[] = {1, 3, 3, 6, 6, 6};
    for (int i = 0; i < 6; ++i)
    {
        growing.Append(i);
        EXPECT_EQ(growing.GetCapacity(), expected[i]);
    }
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(growing[i], i);
}

TEST(ArrayTest, ReserveMakesRoomOnceAndKeepsTheGrowthStep)
{
    Array<int> array(2, 3);
    array.Append(7);
    // A request below the present capacity changes nothing; Reserve does not shrink.
    array.Reserve(1);
    EXPECT_EQ(array.GetCapacity(), 2);
    array.Reserve(100);
    // Exactly what was asked for, neither doubled nor rounded to the step.
    EXPECT_EQ(array.GetCapacity(), 100);
    EXPECT_EQ(array.GetCount(), 1);
    EXPECT_EQ(array[0], 7);
    for (int i = 1; i < 100; ++i)
        array.Append(i);
    EXPECT_EQ(array.GetCapacity(), 100);
    array.Append(100);
    // Element 101 goes back to the usual growth: max(200, 103) = 200.
    EXPECT_EQ(array.GetCapacity(), 200);
    EXPECT_EQ(array.GetGrowBy(), 3);
    EXPECT_EQ(array[100], 100);
}

TEST(ArrayTest, GrowsGeometricallyWhateverItsStep)
{
    // Collecting 100,000 objects into the (1, 1) arrays that graph walks fill: a step of one
    // element would copy the array at every append, five billion copies in all.
    const int32_t count = 100000;
    // Pairs of starting capacity and step. {0, 5} needs the step, since doubling zero gives zero;
    // with {4, 1000} the step outweighs doubling at first.
    const int32_t steps[][2] = {{1, 1}, {1, 2}, {0, 5}, {10, 3}, {4, 1000}};
    for (const int32_t* step : steps)
    {
        SCOPED_TRACE(std::to_string(step[0]) + ", " + std::to_string(step[1]));
        // Serves only as a source of distinct addresses. They are never followed as objects, and
        // the vector must keep its size so that they stay the same.
        std::vector<Object*> objects(count);
        Array<Object*> found(step[0], step[1]);
        int32_t grown = 0;
        for (int32_t i = 0; i < count; ++i)
        {
            int32_t before = found.GetCapacity();
            found.Append(reinterpret_cast<Object*>(&objects[i]));
            if (found.GetCapacity() != before)
                ++grown;
        }
        ASSERT_EQ(found.GetCount(), count);
        // Doubling from 1 passes 100,000 at 131,072, after 17 growths, so 20 leaves a small
        // margin.
        EXPECT_LE(grown, 20);
        // The last growth starts below count, so it ends below either 2 * count or count + step.
        EXPECT_LT(found.GetCapacity(), 2 * count + step[1]);
        for (int32_t i = 0; i < count; ++i)
            ASSERT_EQ(found[i], reinterpret_cast<Object*>(&objects[i]));
    }
}

TEST(ArrayTest, AppendingItsOwnElementWhileGrowingCopiesItFirst)
{
    // The element lives in the buffer that growing frees. Only the sanitizer build catches
    // a read of it: elsewhere the freed bytes mostly still hold the element, and this test
    // passes without the copy too.
    Array<String> texts(1, 1);
    // Fills the single slot, so the next append has to grow while its argument still refers into
    // the old buffer.
    texts.Append(String("first"));
    texts.Append(texts[0]);
    ASSERT_EQ(texts.GetCount(), 2);
    EXPECT_TRUE(texts[1] == "first");

    Array<Pointer<Object>> objects(1, 1);
    objects.Append(Pointer<Object>(new TestLinkObject(String("only"))));
    objects.Append(objects[0]);
    ASSERT_EQ(objects.GetCount(), 2);
    EXPECT_EQ(objects[1].Get(), objects[0].Get());
    // One reference for each of the two elements; the temporary that brought the object in has let
    // go of its own.
    EXPECT_EQ(objects[0]->GetReferences(), 2);
}

namespace
{
class Counted : public Object
{
};
}

TEST(ArrayTest, PointerArrayRemoveAtReleasesAndShifts)
{
    // These three keep the objects alive past the array, so their counts can still be read after
    // the inner block.
    Pointer<Object> a = new Counted, b = new Counted, c = new Counted;
    {
        Array<Pointer<Object>> items(1, 1);
        items.Append(a);
        items.Append(b);
        items.Append(c);
        EXPECT_EQ(a->GetReferences(), 2);
        items.RemoveAt(0);
        EXPECT_EQ(items.GetCount(), 2);
        EXPECT_EQ(items[0], b.Get());
        EXPECT_EQ(items[1], c.Get());
        // Index 2 is beyond the count but within the capacity. The slot vacated by the shift must
        // be null, or c would be held twice and its count below would be 3.
        EXPECT_TRUE(items[2] == nullptr);
        EXPECT_EQ(a->GetReferences(), 1);
        EXPECT_EQ(c->GetReferences(), 2);

        // b is still in the array and is not added again; a was removed above, so it is appended.
        items.AddUnique(b);
        EXPECT_EQ(items.GetCount(), 2);
        items.AddUnique(a);
        EXPECT_EQ(items.GetCount(), 3);
    }
    // The array's destructor releases every element it held.
    EXPECT_EQ(a->GetReferences(), 1);
    EXPECT_EQ(b->GetReferences(), 1);
    EXPECT_EQ(c->GetReferences(), 1);
}

TEST(HashTableTest, HashesMatchTheirDefinitions)
{
    // The first byte plays no part: "x" hashes like "" and "Xbc" like "abc". With 32 buckets
    // 0x1EE, or 494, lands in 494 % 32 = 14.
    EXPECT_EQ(HashString(String("abc")), 0x1EEu);
    EXPECT_EQ(HashString(String("abc")) % 32, 14u);
    EXPECT_EQ(HashString(String("x")), 0u);
    EXPECT_EQ(HashString(String("")), 0u);
    EXPECT_EQ(HashString(String("Xbc")), HashString(String("abc")));

    // The lowest byte is dropped and the upper three are combined with shifts of 0, 2 and 4 bits:
    // 0x04030201 gives 0x02 | 0x0C | 0x40 = 0x4E.
    EXPECT_EQ(HashId(0x000000FF), 0u);
    EXPECT_EQ(HashId(0x00001234), 0x12u);
    EXPECT_EQ(HashId(0x04030201), 0x02u | (0x03u << 2) | (0x04u << 4));
}

TEST(HashTableTest, InsertRefusesPresentKeysAnywhereInTheChain)
{
    HashTable<String, int> table(HashString);
    // "aXY", "bXY", "cXY" differ only in the first byte: one bucket, one chain of three.
    EXPECT_TRUE(table.Insert(String("aXY"), 1));
    EXPECT_TRUE(table.Insert(String("bXY"), 2));
    EXPECT_TRUE(table.Insert(String("cXY"), 3));
    EXPECT_EQ(table.GetCount(), 3);
    for (const char* key : {"aXY", "bXY", "cXY"})
        EXPECT_FALSE(table.Insert(String(key), 99)) << key;
    // The refused inserts must also have left the old values alone, not replaced them with 99.
    EXPECT_EQ(*table.Find(String("aXY")), 1);
    EXPECT_EQ(*table.Find(String("bXY")), 2);
    EXPECT_EQ(*table.Find(String("cXY")), 3);
    EXPECT_EQ(table.Find(String("dXY")), nullptr);

    // The middle of the chain, whichever end new entries join, so its neighbours have to be linked
    // to each other.
    table.Remove(String("bXY"));
    EXPECT_EQ(table.GetCount(), 2);
    EXPECT_EQ(table.Find(String("bXY")), nullptr);
    EXPECT_EQ(*table.Find(String("cXY")), 3);
}

TEST(HashTableTest, IterationVisitsEveryEntryOnce)
{
    HashTable<int32_t, int> table(HashId);
    // First restarts the walk and Next continues it from a position kept in the table, so one
    // table supports one walk at a time.
    EXPECT_EQ(table.First(), nullptr);
    table.Insert(5, 50);
    ASSERT_NE(table.First(), nullptr);
    EXPECT_EQ(*table.First(), 50);
    EXPECT_EQ(table.Next(), nullptr);

    // Keys in several buckets, several per chain.
    for (int32_t key = 0; key < 3000; key += 7)
        table.Insert(key + 100000, key);
    int visited = 0;
    long long sum = 0;
    for (int* value = table.First(); value; value = table.Next())
    {
        ++visited;
        sum += *value;
    }
    EXPECT_EQ(visited, table.GetCount());
    // Starts with the 50 stored under key 5. The sum finds an entry visited twice in place of
    // another, which the number of visits alone would miss.
    long long expected = 50;
    for (int32_t key = 0; key < 3000; key += 7)
        expected += key;
    EXPECT_EQ(sum, expected);

    table.RemoveAll();
    EXPECT_EQ(table.GetCount(), 0);
    EXPECT_EQ(table.First(), nullptr);
}

TEST(HashTableTest, TheWholeIdHashSpreadsIdsOfEveryPattern)
{
    // The stream's ids come from a counter, or from a file that may pick them to collide: in
    // as many buckets as ids, nearly two in three buckets get one (1 - 1/e for a random
    // spread), where a hash that drops the lowest byte fills one bucket in 256.
    const uint32_t count = 1 << 16;
    // Distances between neighbouring ids. 256 keeps the lowest byte the same for all of them and 1
    // << 16 the lowest two; no product overflows 32 bits, so the ids stay distinct.
    const uint32_t strides[] = {1, 256, 1 << 16, 32, 1000};
    for (uint32_t stride : strides)
    {
        SCOPED_TRACE(stride);
        std::unordered_set<uint32_t> buckets;
        for (uint32_t i = 0; i < count; ++i)
            buckets.insert(HashWholeId(static_cast<int32_t>(i * stride + 7)) % count);
        // The limit is 39,321 of 65,536 buckets; a random spread fills about 41,400.
        EXPECT_GT(buckets.size(), count * 6 / 10);
    }
}

TEST(HashTableTest, AGrowingTableKeepsMoreBucketsThanEntriesAndGoesBackWhenEmptied)
{
    // Growing is opted into by the last argument; the table starts with 32 buckets.
    HashTable<int32_t, int32_t> table(HashWholeId, 32, HashTable<int32_t, int32_t>::GROWING_BUCKETS);
    const int32_t count = 100000;
    for (int32_t key = 0; key < count; ++key)
    {
        ASSERT_TRUE(table.Insert(key * 3, key));
        // Checked after every insert, so no growth may come late. With at least as many buckets as
        // entries, chains average one entry or less.
        ASSERT_GE(table.GetBucketCount(), table.GetCount());
    }
    EXPECT_LT(table.GetBucketCount(), 4 * count);
    EXPECT_FALSE(table.Insert(3 * 777, 0));
    for (int32_t key = 0; key < count; ++key)
    {
        int32_t* value = table.Find(key * 3);
        ASSERT_NE(value, nullptr);
        ASSERT_EQ(*value, key);
        // key * 3 + 1 is never a multiple of 3, so it was never inserted.
        ASSERT_EQ(table.Find(key * 3 + 1), nullptr);
    }
    int32_t visited = 0;
    for (int32_t* value = table.First(); value; value = table.Next())
        ++visited;
    EXPECT_EQ(visited, count);
    table.Remove(3 * 5);
    EXPECT_EQ(table.Find(3 * 5), nullptr);
    EXPECT_EQ(table.GetCount(), count - 1);

    table.RemoveAll();
    // Emptying also gives back the grown buckets, down to the starting number, and the table must
    // still accept entries afterwards.
    EXPECT_EQ(table.GetBucketCount(), 32);
    EXPECT_EQ(table.First(), nullptr);
    EXPECT_TRUE(table.Insert(1, 1));

    // The other tables keep their buckets.
    HashTable<int32_t, int32_t> fixed(HashId);
    for (int32_t key = 0; key < 1000; ++key)
        fixed.Insert(key, key);
    EXPECT_EQ(fixed.GetBucketCount(), 32);
}

TEST(HashTableTest, PointerValuesAreReleasedWithTheirNodes)
{
    Pointer<Object> object = new Counted;
    {
        HashTable<String, Pointer<Object>> table(HashString);
        table.Insert(String("one"), object);
        EXPECT_EQ(object->GetReferences(), 2);
        table.Remove(String("one"));
        EXPECT_EQ(object->GetReferences(), 1);
        // Left in the table on purpose: "one" tests release by Remove, "two" release by the
        // destructor.
        table.Insert(String("two"), object);
    }
    EXPECT_EQ(object->GetReferences(), 1);
}
