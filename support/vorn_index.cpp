/* vorn_index.cpp - records found by a name that compares ignoring case.
 *
 * Linear probing over a power-of-two table kept at most three quarters full;
 * a removal moves later records of the same run back, so the table never
 * holds markers of removed records and a search ends at the first empty slot.
 */
#include "vorn_index.h"

#include <errno.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <sys/random.h>
#include <time.h>

/* The largest table: twice this many records would not fit a uint32_t count. */
static const uint64_t MOST_SLOTS = UINT64_C(1) << 31;
static const uint64_t FEWEST_SLOTS = 8;      /* of a table the index makes */
static const uint64_t FEWEST_LENT_SLOTS = 2; /* of one an owner lends */

/* ---- names ------------------------------------------------------------- */

/* Eight bytes with A to Z turned into a to z, the others as they are: bit 5
 * is set in each byte from 0x41 to 0x5a. Bytes of 0x80 and above are left
 * out first, so that no byte carries into the next. */
static inline uint64_t fold_word(uint64_t word)
{
    const uint64_t high_bits = UINT64_C(0x8080808080808080);
    uint64_t ascii = ~word & high_bits;
    uint64_t low = word & ~high_bits;
    uint64_t from_a = low + UINT64_C(0x3f3f3f3f3f3f3f3f); /* high bit from 0x41 on */
    uint64_t past_z = low + UINT64_C(0x2525252525252525); /* high bit from 0x5b on */
    return word | (((from_a ^ past_z) & ascii) >> 2);
}

/* Eight bytes of text. */
static inline uint64_t load_word(const char *text)
{
    uint64_t word;
    memcpy(&word, text, sizeof word);
    return word;
}

/* The last one to seven bytes of a text, as the first bytes of a word whose
 * other bytes are zero; read in at most three loads, which may overlap. */
static inline uint64_t load_tail(const char *text, size_t length)
{
    if (length >= 4) {
        uint32_t low, high;
        memcpy(&low, text, sizeof low);
        memcpy(&high, text + length - 4, sizeof high);
        return low | (uint64_t)high << (8 * (length - 4));
    }
    const unsigned char *bytes = (const unsigned char *)text;
    return bytes[0] | (uint64_t)bytes[length / 2] << (8 * (length / 2)) |
           (uint64_t)bytes[length - 1] << (8 * (length - 1));
}

/* A start for every hash, different in every process: keys that someone
 * chose to fall into one run of the table in one process do not in the next,
 * so no file can make building an index quadratic. Where the kernel has no
 * random bytes to give yet, the clock and where the seed lives will do. */
static uint64_t seed;
static int seed_chosen; /* set, with release order, once seed holds its value */
static pthread_once_t seed_once = PTHREAD_ONCE_INIT;

static void choose_hash_seed(void)
{
    if (getrandom(&seed, sizeof seed, GRND_NONBLOCK) != (ssize_t)sizeof seed) {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        seed = (uint64_t)now.tv_nsec ^ (uint64_t)now.tv_sec << 30 ^ (uint64_t)(uintptr_t)&seed;
    }
    __atomic_store_n(&seed_chosen, 1, __ATOMIC_RELEASE);
}

/* The seed is chosen once, by whichever thread hashes first; a thread that
 * comes meanwhile waits for it, so every index of the process hashes alike.
 * Once chosen, it costs one load to know. */
static inline uint64_t hash_seed(void)
{
    if (!__atomic_load_n(&seed_chosen, __ATOMIC_ACQUIRE))
        pthread_once(&seed_once, choose_hash_seed);
    return seed;
}

uint32_t vorn_name_hash(const char *name, size_t length)
{
    const uint64_t mix = UINT64_C(0xbf58476d1ce4e5b9);
    uint64_t hash = (UINT64_C(0x9e3779b97f4a7c15) ^ hash_seed() ^ length) * mix;
    hash ^= hash >> 31;
    size_t at = 0;
    for (; length - at >= 8; at += 8) {
        hash = (hash ^ fold_word(load_word(name + at))) * mix;
        hash ^= hash >> 31;
    }
    if (at < length) {
        hash = (hash ^ fold_word(load_tail(name + at, length - at))) * mix;
        hash ^= hash >> 31;
    }
    hash ^= hash >> 32;
    hash *= UINT64_C(0x94d049bb133111eb);
    hash ^= hash >> 29;
    return (uint32_t)hash;
}

int vorn_name_equal(const char *a, const char *b, size_t length)
{
    size_t at = 0;
    for (; length - at >= 8; at += 8)
        if (fold_word(load_word(a + at)) != fold_word(load_word(b + at)))
            return 0;
    return at == length ||
           fold_word(load_tail(a + at, length - at)) == fold_word(load_tail(b + at, length - at));
}

/* ---- the table ---------------------------------------------------------- */

void vorn_index_init(VornIndex *index)
{
    index->slots = NULL;
    index->mask = 0;
    index->count = 0;
    index->owns_slots = 0;
}

void vorn_index_release(VornIndex *index)
{
    if (index->owns_slots)
        free(index->slots);
    vorn_index_init(index);
}

/* Places a record known to be absent, in a table with an empty slot. */
static void place(VornIndex *index, void *record, uint32_t hash)
{
    uint32_t at = hash & index->mask;
    while (index->slots[at].record)
        at = (at + 1) & index->mask;
    vorn_index_fill(index, &index->slots[at], record, hash);
}

/* The smallest table of slots, or of a double of it, that is at most three
 * quarters full with needed records; 0 when none can be. */
static uint64_t grown_for(uint64_t slots, uint64_t needed)
{
    while (needed * 4 > slots * 3 && slots <= MOST_SLOTS)
        slots *= 2;
    return slots > MOST_SLOTS ? 0 : slots;
}

size_t vorn_index_slots_for(size_t count)
{
    return (size_t)grown_for(FEWEST_LENT_SLOTS, count);
}

void vorn_index_lend(VornIndex *index, VornIndexSlot *slots, size_t count)
{
    vorn_index_init(index);
    index->slots = slots;
    index->mask = (uint32_t)(count - 1);
}

int vorn_index_make_room(VornIndex *index, size_t more)
{
    uint64_t needed = (uint64_t)index->count + more;
    uint64_t slots = index->slots ? (uint64_t)index->mask + 1 : 0;
    if (needed * 4 <= slots * 3)
        return 1;
    size_t count = (size_t)grown_for(slots ? slots * 2 : FEWEST_SLOTS, needed);
    VornIndexSlot *fresh = count ? (VornIndexSlot *)calloc(count, sizeof *fresh) : NULL;
    if (!fresh) {
        errno = ENOMEM;
        return 0;
    }
    VornIndex old = *index;
    index->slots = fresh;
    index->mask = (uint32_t)(count - 1);
    index->count = 0;
    index->owns_slots = 1;
    for (uint64_t at = 0; old.slots && at <= old.mask; at++)
        if (old.slots[at].record)
            place(index, old.slots[at].record, old.slots[at].hash);
    if (old.owns_slots)
        free(old.slots);
    return 1;
}

void *vorn_index_find(const VornIndex *index, uint32_t hash, VornIndexMatch match,
                      const void *wanted)
{
    if (!index->slots)
        return NULL;
    for (uint32_t at = hash & index->mask;; at = (at + 1) & index->mask) {
        const VornIndexSlot *slot = &index->slots[at];
        if (!slot->record)
            return NULL;
        if (slot->hash == hash && match(slot->record, wanted))
            return slot->record;
    }
}

VornIndexSlot *vorn_index_slot(VornIndex *index, uint32_t hash, VornIndexMatch match,
                               const void *wanted)
{
    for (uint32_t at = hash & index->mask;; at = (at + 1) & index->mask) {
        VornIndexSlot *slot = &index->slots[at];
        if (!slot->record || (slot->hash == hash && match(slot->record, wanted)))
            return slot;
    }
}

void vorn_index_add(VornIndex *index, void *record, uint32_t hash)
{
    place(index, record, hash);
}

/* The position of a record that the index holds. */
static uint32_t position_of(const VornIndex *index, const void *record, uint32_t hash)
{
    uint32_t at = hash & index->mask;
    while (index->slots[at].record != record)
        at = (at + 1) & index->mask;
    return at;
}

void vorn_index_replace(VornIndex *index, const void *old, void *record, uint32_t hash)
{
    index->slots[position_of(index, old, hash)].record = record;
}

void vorn_index_remove(VornIndex *index, const void *record, uint32_t hash)
{
    uint32_t gap = position_of(index, record, hash);
    /* Records after the gap, up to the next empty slot, that would no longer
     * be found past it move into it; the gap moves to where they were. */
    for (uint32_t at = (gap + 1) & index->mask; index->slots[at].record;
         at = (at + 1) & index->mask) {
        uint32_t home = index->slots[at].hash & index->mask;
        /* the record stays when its home lies after the gap, up to where it is */
        int stays = gap <= at ? (gap < home && home <= at) : (gap < home || home <= at);
        if (!stays) {
            index->slots[gap] = index->slots[at];
            gap = at;
        }
    }
    index->slots[gap].record = NULL;
    index->count--;
}
