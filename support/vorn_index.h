/* Finding records by a name that compares ignoring case, in constant time
 * (not installed). Used by the INI store for sections and keys and by the
 * configuration for its keys.
 *
 * Names are 8-bit texts compared as strcasecmp compares them in the C
 * locale: the letters A to Z equal a to z, every other byte only itself.
 * An index is an open-addressing hash table of record pointers, each slot
 * with the hash of its record's name, so that a search compares names only
 * where the hashes agree. The owner passes the hash of a name to every call.
 */
#ifndef VORN_INDEX_H
#define VORN_INDEX_H

#include <stddef.h>
#include <stdint.h>

/* The hash of a name, the same for every spelling that compares equal. */
uint32_t vorn_name_hash(const char *name, size_t length);

/* 1 when the two names of that length are equal ignoring case. */
int vorn_name_equal(const char *a, const char *b, size_t length);

/* 1 when record is the one wanted; called only for records of the hash. */
typedef int (*VornIndexMatch)(const void *record, const void *wanted);

struct VornIndexSlot {
    void *record; /* none in an empty slot */
    uint32_t hash;
};

struct VornIndex {
    VornIndexSlot *slots; /* a power of two of them, or none */
    uint32_t mask;        /* the number of slots less one */
    uint32_t count;       /* records held */
    int owns_slots;       /* 0 while the slots are memory the owner lent */
};

/* An empty index; all zero is one too. */
void vorn_index_init(VornIndex *index);

/* Releases the slots; the records are the owner's. The index is empty after. */
void vorn_index_release(VornIndex *index);

/* Makes room for more records, so that adding them cannot fail. 0 when
 * memory runs out (nothing is printed; the index is unchanged). */
int vorn_index_make_room(VornIndex *index, size_t more);

/* The number of slots an empty index needs for count records, or 0 when no
 * table could hold them. */
size_t vorn_index_slots_for(size_t count);

/* Starts an empty index in slots the owner lends: count of them (as
 * vorn_index_slots_for gave), zeroed. The owner releases them itself, also
 * after the index has grown into slots of its own. */
void vorn_index_lend(VornIndex *index, VornIndexSlot *slots, size_t count);

/* The record with this hash that match accepts, or none. */
void *vorn_index_find(const VornIndex *index, uint32_t hash, VornIndexMatch match,
                      const void *wanted);

/* The slot holding the record match accepts, or else the empty slot where a
 * record of this hash is to go (fill it with vorn_index_fill). Room for one
 * more record must have been made. */
VornIndexSlot *vorn_index_slot(VornIndex *index, uint32_t hash, VornIndexMatch match,
                               const void *wanted);

/* Puts a record of the hash into the empty slot vorn_index_slot gave. */
static inline void vorn_index_fill(VornIndex *index, VornIndexSlot *slot, void *record,
                                   uint32_t hash)
{
    slot->record = record;
    slot->hash = hash;
    index->count++;
}

/* Adds a record that is not in the index; room must have been made. */
void vorn_index_add(VornIndex *index, void *record, uint32_t hash);

/* Puts record in the place of old, which the index holds under the same hash. */
void vorn_index_replace(VornIndex *index, const void *old, void *record, uint32_t hash);

/* Takes out a record that the index holds under the hash. */
void vorn_index_remove(VornIndex *index, const void *record, uint32_t hash);

#endif
